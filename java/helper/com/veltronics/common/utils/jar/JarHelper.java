package com.veltronics.common.utils.jar;

import java.io.File;
import java.io.IOException;
import java.io.PrintWriter;
import java.io.StringWriter;
import java.lang.instrument.Instrumentation;
import java.lang.reflect.Constructor;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.Optional;
import java.util.jar.Attributes;
import java.util.jar.JarFile;
import java.util.jar.Manifest;

/** What the native launcher asks of the Java side before it can start an application. */
public final class JarHelper {
    private JarHelper() {}

    /** Set when the launcher names this jar as the JVM's agent, for a Launcher-Agent-Class. */
    private static volatile Instrumentation instrumentation;

    /** The JVM calls it first, for -javaagent on this jar. */
    public static void premain(String args, Instrumentation inst) {
        instrumentation = inst;
    }

    /**
     * Runs the agentmain of the application jar's Launcher-Agent-Class, as java -jar does
     * before it loads the main class: agentmain(String, Instrumentation), else
     * agentmain(String), with an empty argument. What the agent throws is thrown on.
     */
    public static void startLauncherAgent(String className) throws Throwable {
        Class<?> agent = Class.forName(className, true, ClassLoader.getSystemClassLoader());
        Method withInstrumentation = staticMethod(agent, "agentmain", String.class,
                Instrumentation.class);
        try {
            if (withInstrumentation != null) {
                withInstrumentation.invoke(null, "", instrumentation);
                return;
            }
            Method plain = staticMethod(agent, "agentmain", String.class);
            if (plain == null) {
                throw new NoSuchMethodException(className
                        + ".agentmain(java.lang.String, java.lang.instrument.Instrumentation)");
            }
            plain.invoke(null, "");
        } catch (InvocationTargetException e) {
            throw e.getCause();
        }
    }

    private static Method staticMethod(Class<?> type, String name, Class<?>... parameters) {
        for (Class<?> c = type; c != null; c = c.getSuperclass()) {
            try {
                Method method = c.getDeclaredMethod(name, parameters);
                if (Modifier.isStatic(method.getModifiers())) {
                    method.setAccessible(true);
                    return method;
                }
            } catch (NoSuchMethodException e) {
                // Looked for in the superclass next.
            }
        }
        return null;
    }

    /**
     * For a main class without a static main(String[]), on a runtime whose java runs the
     * newer forms: main(String[]) then main(), static or instance, declared or inherited, never
     * private, as java chooses it; an instance main runs on an object made with the class's
     * non-private constructor without arguments. Returns null once main has run, "" when the
     * class has no such main, else why the main it has cannot run. What main throws is thrown
     * on.
     */
    public static String runOtherMain(Class<?> mainClass, String[] args) throws Throwable {
        Method main = usableMain(mainClass, String[].class);
        if (main == null) {
            main = usableMain(mainClass);
        }
        if (main == null) {
            return "";
        }
        Object target = null;
        try {
            if (!Modifier.isStatic(main.getModifiers())) {
                if (Modifier.isAbstract(mainClass.getModifiers())) {
                    return "The abstract class " + mainClass.getName() + " cannot be instantiated";
                }
                Constructor<?> constructor;
                try {
                    constructor = mainClass.getDeclaredConstructor();
                } catch (NoSuchMethodException e) {
                    constructor = null;
                }
                if (constructor == null || Modifier.isPrivate(constructor.getModifiers())) {
                    return "No non-private zero argument constructor found in class "
                            + mainClass.getName();
                }
                constructor.setAccessible(true);
                target = constructor.newInstance();
            }
            main.setAccessible(true);
            if (main.getParameterCount() == 1) {
                main.invoke(target, (Object) args);
            } else {
                main.invoke(target);
            }
            return null;
        } catch (InvocationTargetException e) {
            throw e.getCause();
        }
    }

    private static Method usableMain(Class<?> type, Class<?>... parameters) {
        for (Class<?> c = type; c != null; c = c.getSuperclass()) {
            try {
                Method method = c.getDeclaredMethod("main", parameters);
                int modifiers = method.getModifiers();
                if (!Modifier.isPrivate(modifiers) && !Modifier.isAbstract(modifiers)
                        && method.getReturnType() == void.class) {
                    return method;
                }
            } catch (NoSuchMethodException e) {
                // Looked for in the superclass next.
            }
        }
        return null;
    }

    /**
     * The main class of a modular start, as java -m loads it: "module" takes the class its
     * descriptor names, "module/class" that class, loaded from the module in the boot layer
     * without running its initializer; sets jdk.module.main.class as java does. Returns the
     * class, or java's words for why there is none. Reflection keeps this class file loadable
     * on Java 8.
     */
    public static Object loadModuleMainClass(String what) {
        int slash = what.indexOf('/');
        String moduleName = slash < 0 ? what : what.substring(0, slash);
        String className = slash < 0 ? null : what.substring(slash + 1);
        try {
            Class<?> layerType = Class.forName("java.lang.ModuleLayer");
            Class<?> moduleType = Class.forName("java.lang.Module");
            Object layer = layerType.getMethod("boot").invoke(null);
            Optional<?> module = (Optional<?>) layerType.getMethod("findModule", String.class)
                    .invoke(layer, moduleName);
            if (!module.isPresent()) {
                return "Module " + moduleName + " not in boot Layer";
            }
            if (className == null) {
                Object descriptor = moduleType.getMethod("getDescriptor").invoke(module.get());
                Optional<?> main = (Optional<?>) Class.forName("java.lang.module.ModuleDescriptor")
                        .getMethod("mainClass").invoke(descriptor);
                if (!main.isPresent()) {
                    return "module " + moduleName + " does not have a ModuleMainClass attribute,"
                            + " use -m <module>/<main-class>";
                }
                className = (String) main.get();
            }
            Class<?> mainClass;
            try {
                mainClass = (Class<?>) Class.class.getMethod("forName", moduleType, String.class)
                        .invoke(null, module.get(), className);
            } catch (InvocationTargetException e) {
                Throwable cause = e.getCause();
                if (cause instanceof LinkageError) {
                    return "Error: Unable to load main class " + className + " in module "
                            + moduleName + "\nCaused by: " + cause.getClass().getName() + ": "
                            + cause.getLocalizedMessage();
                }
                throw e;
            }
            if (mainClass == null) {
                return "Error: Could not find or load main class " + className + " in module "
                        + moduleName;
            }
            System.setProperty("jdk.module.main.class", mainClass.getName());
            return mainClass;
        } catch (ReflectiveOperationException e) {
            Throwable cause = e instanceof InvocationTargetException ? e.getCause() : e;
            return "Error: Unable to load main class " + (className == null ? "" : className + " ")
                    + "in module " + moduleName + "\nCaused by: " + cause;
        }
    }

    /**
     * The Main-Class named in the manifest of the jar, or null when the jar cannot be read or
     * names none. With internalForm the dots become slashes, the form JNI's FindClass takes.
     */
    public static String getMainClass(String jarPath, boolean internalForm) {
        if (jarPath == null) {
            return null;
        }
        try (JarFile jar = new JarFile(jarPath)) {
            Manifest manifest = jar.getManifest();
            if (manifest == null) {
                return null;
            }
            String name = manifest.getMainAttributes().getValue(Attributes.Name.MAIN_CLASS);
            if (name == null || name.trim().isEmpty()) {
                return null;
            }
            name = name.trim();
            return internalForm ? name.replace('.', '/') : name;
        } catch (IOException | SecurityException e) {
            return null;
        }
    }

    /**
     * Why getMainClass found no Main-Class in the jar, in words for the user, or null when it
     * would find one.
     */
    public static String getMainClassProblem(String jarPath) {
        if (jarPath == null) {
            return "No application jar was named";
        }
        File file = new File(jarPath);
        if (!file.exists()) {
            return "The application jar does not exist: " + jarPath;
        }
        if (file.isDirectory()) {
            return "The application jar is a directory: " + jarPath;
        }
        if (file.length() == 0) {
            return "The application jar is empty: " + jarPath;
        }
        try (JarFile jar = new JarFile(jarPath)) {
            Manifest manifest = jar.getManifest();
            if (manifest == null) {
                return "The application jar has no manifest: " + jarPath;
            }
            String name = manifest.getMainAttributes().getValue(Attributes.Name.MAIN_CLASS);
            if (name == null || name.trim().isEmpty()) {
                return "The manifest of the application jar names no Main-Class: " + jarPath;
            }
            return null;
        } catch (IOException | SecurityException e) {
            return "The application jar cannot be read as a jar (" + e.getMessage() + "): "
                    + jarPath;
        }
    }

    /** The throwable as the java command prints it: its text and its stack trace. */
    public static String getExceptionString(Throwable throwable) {
        if (throwable == null) {
            return "null";
        }
        StringWriter text = new StringWriter();
        try (PrintWriter out = new PrintWriter(text)) {
            throwable.printStackTrace(out);
        }
        return text.toString().trim();
    }
}
