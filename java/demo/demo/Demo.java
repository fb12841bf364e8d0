package demo;

import java.io.PrintStream;
import java.io.UnsupportedEncodingException;

/**
 * A small application to start behind the native launcher. It prints what it was given: its
 * arguments, the class path and library path the launcher assembled, a system property set
 * with -D and an environment variable. A few arguments make it act, so that every way of
 * ending can be seen:
 *   exit:N          System.exit(N) after printing
 *   throw:TEXT      main throws an IllegalStateException with TEXT
 *   chain:TOP:ROOT  main throws a RuntimeException with TOP, caused by an IllegalStateException
 *                   "in the middle", caused by an UnsatisfiedLinkError with ROOT
 *   thread:MS       a non-daemon thread prints "Demo: worker done" MS milliseconds after main
 *                   has returned (so the process must wait for it)
 *   window[:MS[:MS]] a frame shows after a delay and closes again (see DemoWindow)
 * A host that embeds the launcher builds an application object with createApplication after
 * main and hands it further command lines; the arguments "app:null", "app:short" and
 * "app:throw" make createApplication return null or a one-element array or throw, and
 * "app:failOn=CMD" makes processCmdLine throw for a command line that begins with CMD.
 */
public final class Demo {
    private static final PrintStream out = utf8Out();

    private static volatile boolean mainReturned;

    private String failingCommand;

    private Demo() {}

    public static void main(String[] args) {
        out.println("Demo: started with " + args.length + " argument(s)");
        for (int i = 0; i < args.length; i++) {
            out.println("Demo: arg[" + i + "]=" + args[i]);
        }
        out.println("Demo: java.class.path=" + System.getProperty("java.class.path"));
        out.println("Demo: java.library.path=" + System.getProperty("java.library.path"));
        out.println("Demo: demo.greeting=" + System.getProperty("demo.greeting"));
        out.println("Demo: DEMO_MESSAGE=" + System.getenv("DEMO_MESSAGE"));
        out.println("Demo: java.version=" + System.getProperty("java.version"));
        out.println("Demo: java.home=" + System.getProperty("java.home"));
        for (String arg : args) {
            if (arg.startsWith("thread:")) {
                final long delay = Long.parseLong(arg.substring("thread:".length()));
                Thread worker = new Thread(new Runnable() {
                    public void run() {
                        try {
                            // Ordered after main's return by construction, not by timing.
                            while (!mainReturned) {
                                Thread.sleep(10);
                            }
                            Thread.sleep(delay);
                        } catch (InterruptedException e) {
                            Thread.currentThread().interrupt();
                        }
                        out.println("Demo: worker done");
                    }
                }, "demo-worker");
                worker.setDaemon(false);
                worker.start();
            } else if (arg.equals("window") || arg.startsWith("window:")) {
                DemoWindow.start(arg, out);
            } else if (arg.startsWith("exit:")) {
                out.println("Demo: exiting with " + arg.substring("exit:".length()));
                System.exit(Integer.parseInt(arg.substring("exit:".length())));
            } else if (arg.startsWith("throw:")) {
                throw new IllegalStateException(arg.substring("throw:".length()));
            } else if (arg.startsWith("nofield:")) {
                // What damaged class data gives.
                throw new NoSuchFieldError(arg.substring("nofield:".length()));
            } else if (arg.startsWith("chain:")) {
                String[] texts = arg.substring("chain:".length()).split(":", 2);
                Throwable root = new UnsatisfiedLinkError(texts[1]);
                throw new RuntimeException(texts[0],
                        new IllegalStateException("in the middle", root));
            }
        }
        out.println("Demo: main returns");
        mainReturned = true;
    }

    /** The launcher's log lines, forwarded while "-doLog logJLogger" is on. */
    public static void s_logLogger(String level, String message) {
        out.println("Demo s_logLogger: " + level + " | " + message);
    }

    /** Called by an embedding host after main: element 0 the class, element 1 the object. */
    public static Object[] createApplication(String[] args) {
        out.println("Demo createApplication: " + args.length + " argument(s)");
        Demo application = new Demo();
        for (int i = 0; i < args.length; i++) {
            out.println("Demo createApplication: arg[" + i + "]=" + args[i]);
            if (args[i].equals("app:null")) {
                return null;
            } else if (args[i].equals("app:short")) {
                return new Object[] {Demo.class};
            } else if (args[i].equals("app:throw")) {
                throw new IllegalStateException("no application object");
            } else if (args[i].startsWith("app:failOn=")) {
                application.failingCommand = args[i].substring("app:failOn=".length());
            }
        }
        return new Object[] {Demo.class, application};
    }

    /** A further command line from the embedding host. */
    public void processCmdLine(String[] args) {
        out.println("Demo processCmdLine: " + String.join("|", args));
        if (args.length > 0 && args[0].equals(failingCommand)) {
            throw new IllegalArgumentException("cannot " + args[0]);
        }
    }

    /** The launcher's log lines once the application object exists. */
    public void logLogger(String level, String message) {
        out.println("Demo logLogger: " + level + " | " + message);
    }

    // UTF-8 whatever the platform's default, so that tests can read non-ASCII text back.
    private static PrintStream utf8Out() {
        try {
            return new PrintStream(System.out, true, "UTF-8");
        } catch (UnsupportedEncodingException e) {
            return System.out;
        }
    }
}
