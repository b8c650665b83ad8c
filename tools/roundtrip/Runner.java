import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileOutputStream;
import java.io.PrintStream;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * Runs the main method of each named class of a class folder, each in a class loader of its
 * own (so static initialisation happens afresh), and writes what it printed and how it ended
 * into OUT/NAME.out. A main that runs longer than the time limit is stopped and reported as
 * such, so one program that never ends cannot hold up the rest.
 *
 * Usage: java Runner CLASS_DIR OUT_DIR MILLISECONDS NAME...
 */
public class Runner {
    public static void main(String[] args) throws Exception {
        File classes = new File(args[0]);
        File outDir = new File(args[1]);
        long limit = Long.parseLong(args[2]);
        outDir.mkdirs();
        PrintStream realOut = System.out;
        PrintStream realErr = System.err;
        for (int i = 3; i < args.length; i++) {
            String name = args[i];
            ByteArrayOutputStream buffer = new ByteArrayOutputStream();
            PrintStream capture = new PrintStream(buffer, true, "UTF-8");
            String status;
            URLClassLoader loader = new URLClassLoader(new URL[] {classes.toURI().toURL()},
                                                       ClassLoader.getPlatformClassLoader());
            final String[] ending = {"exit 0"};
            System.setOut(capture);
            System.setErr(capture);
            try {
                Class<?> type = Class.forName(name, false, loader);
                Method main = type.getMethod("main", String[].class);
                Thread thread = new Thread(() -> {
                    try {
                        main.invoke(null, (Object) new String[0]);
                    } catch (InvocationTargetException e) {
                        Throwable cause = e.getCause();
                        ending[0] = "exit 1 " + cause.getClass().getName() + ": " + cause.getMessage();
                    } catch (Throwable e) {
                        ending[0] = "exit 1 " + e;
                    }
                });
                thread.setDaemon(true);
                thread.start();
                thread.join(limit);
                if (thread.isAlive()) {
                    stop(thread);
                    ending[0] = "timeout";
                }
                status = ending[0];
            } catch (Throwable e) {
                status = "load failed " + e;
            } finally {
                System.setOut(realOut);
                System.setErr(realErr);
                loader.close();
            }
            capture.flush();
            try (FileOutputStream file = new FileOutputStream(new File(outDir, name + ".out"))) {
                file.write(buffer.toByteArray());
                file.write(("\n== " + status + "\n").getBytes("UTF-8"));
            }
        }
        System.exit(0);
    }

    @SuppressWarnings({"deprecation", "removal"})
    private static void stop(Thread thread) throws InterruptedException {
        try {
            thread.stop();
        } catch (UnsupportedOperationException e) {
            // newer JDKs cannot stop a thread: the daemon thread is left to the exit
        }
        thread.join(1000);
    }
}
