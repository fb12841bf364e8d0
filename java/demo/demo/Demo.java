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
 *   thread:MS       a non-daemon thread prints "Demo: worker done" after MS milliseconds
 */
public final class Demo {
    private static final PrintStream out = utf8Out();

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
                            Thread.sleep(delay);
                        } catch (InterruptedException e) {
                            Thread.currentThread().interrupt();
                        }
                        out.println("Demo: worker done");
                    }
                }, "demo-worker");
                worker.setDaemon(false);
                worker.start();
            } else if (arg.startsWith("exit:")) {
                out.println("Demo: exiting with " + arg.substring("exit:".length()));
                System.exit(Integer.parseInt(arg.substring("exit:".length())));
            } else if (arg.startsWith("throw:")) {
                throw new IllegalStateException(arg.substring("throw:".length()));
            }
        }
        out.println("Demo: main returns");
    }

    /** The launcher's log lines, forwarded while "-doLog logJLogger" is on. */
    public static void s_logLogger(String level, String message) {
        out.println("Demo s_logLogger: " + level + " | " + message);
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
