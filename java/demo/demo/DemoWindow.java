package demo;

import java.awt.BorderLayout;
import java.awt.Color;
import java.io.PrintStream;
import java.lang.reflect.InvocationTargetException;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.SwingConstants;
import javax.swing.SwingUtilities;

/**
 * The demo's window: "window" or "window:DELAY" or "window:DELAY:SHOWN" (milliseconds, default
 * 500 and 2000) opens a visible frame titled "Demo window" after DELAY on a worker thread and
 * closes it after SHOWN, so that a splash screen can be seen before it and the process ends
 * on its own afterwards. In its own class so that runtimes without java.desktop can run the
 * other modes.
 */
final class DemoWindow {
    private DemoWindow() {}

    static void start(String arg, final PrintStream out) {
        String[] parts = arg.split(":");
        final long delay = parts.length > 1 ? Long.parseLong(parts[1]) : 500;
        final long shown = parts.length > 2 ? Long.parseLong(parts[2]) : 2000;
        Thread worker = new Thread(new Runnable() {
            public void run() {
                try {
                    Thread.sleep(delay);
                    final JFrame[] frame = new JFrame[1];
                    SwingUtilities.invokeAndWait(new Runnable() {
                        public void run() {
                            frame[0] = new JFrame("Demo window");
                            JLabel label = new JLabel("Demo application", SwingConstants.CENTER);
                            label.setOpaque(true);
                            label.setBackground(new Color(0x2E7D32));
                            label.setForeground(Color.WHITE);
                            frame[0].getContentPane().add(label, BorderLayout.CENTER);
                            frame[0].setSize(360, 240);
                            frame[0].setLocation(40, 40);
                            frame[0].setVisible(true);
                        }
                    });
                    out.println("Demo: window shown");
                    Thread.sleep(shown);
                    SwingUtilities.invokeAndWait(new Runnable() {
                        public void run() {
                            frame[0].dispose();
                        }
                    });
                    out.println("Demo: window closed");
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                } catch (InvocationTargetException e) {
                    out.println("Demo: window failed: " + e.getCause());
                }
            }
        }, "demo-window");
        worker.setDaemon(false);
        worker.start();
    }
}
