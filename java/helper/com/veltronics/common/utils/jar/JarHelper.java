package com.veltronics.common.utils.jar;

import java.io.IOException;
import java.io.PrintWriter;
import java.io.StringWriter;
import java.util.jar.Attributes;
import java.util.jar.JarFile;
import java.util.jar.Manifest;

/** What the native launcher asks of the Java side before it can start an application. */
public final class JarHelper {
    private JarHelper() {}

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
