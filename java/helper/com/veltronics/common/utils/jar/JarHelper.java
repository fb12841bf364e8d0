package com.veltronics.common.utils.jar;

import java.io.File;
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
