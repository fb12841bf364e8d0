package bench;

import java.io.ByteArrayInputStream;
import java.io.StringWriter;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.time.LocalDateTime;
import java.time.ZoneId;
import java.time.format.DateTimeFormatter;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.logging.Level;
import java.util.logging.Logger;
import java.util.logging.SimpleFormatter;
import java.util.logging.StreamHandler;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import javax.swing.DefaultListModel;
import javax.swing.table.DefaultTableModel;
import javax.swing.text.PlainDocument;
import javax.swing.tree.DefaultMutableTreeNode;
import javax.swing.tree.DefaultTreeModel;
import javax.xml.parsers.DocumentBuilderFactory;
import javax.xml.transform.OutputKeys;
import javax.xml.transform.Transformer;
import javax.xml.transform.TransformerFactory;
import javax.xml.transform.dom.DOMSource;
import javax.xml.transform.stream.StreamResult;
import org.w3c.dom.Document;
import org.w3c.dom.Element;
import org.w3c.dom.NodeList;

/**
 * Loads at start what a desktop application loads before its first window, without a display or
 * fonts: XML settings, logging, java.time, streams and lambdas, regular expressions, and Swing's
 * models and documents.
 */
public final class DesktopLike {
    private static final String SETTINGS = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            + "<settings><window width=\"1024\" height=\"768\"/>"
            + "<recent>report-2026-01.txt</recent><recent>notes.md</recent>"
            + "<recent>budget-2025-12.csv</recent><theme name=\"light\"/></settings>";

    private DesktopLike() {
    }

    public static void main(String[] args) throws Exception {
        StringWriter logText = new StringWriter();
        Logger logger = Logger.getLogger("bench.desktop");
        logger.setUseParentHandlers(false);
        StreamHandler handler = new StreamHandler(new java.io.OutputStream() {
            @Override
            public void write(int b) {
                logText.write(b);
            }
        }, new SimpleFormatter());
        logger.addHandler(handler);
        logger.setLevel(Level.FINE);

        Document settings = DocumentBuilderFactory.newInstance().newDocumentBuilder()
                .parse(new ByteArrayInputStream(SETTINGS.getBytes(StandardCharsets.UTF_8)));
        Element window = (Element) settings.getElementsByTagName("window").item(0);
        int width = Integer.parseInt(window.getAttribute("width"));
        NodeList recent = settings.getElementsByTagName("recent");
        List<String> files = new java.util.ArrayList<>();
        for (int i = 0; i < recent.getLength(); i++) {
            files.add(recent.item(i).getTextContent());
        }
        logger.fine("settings read: " + files.size() + " recent files");

        Pattern dated = Pattern.compile("(\\w+)-(\\d{4})-(\\d{2})\\.(\\w+)");
        Map<String, List<String>> byYear = files.stream()
                .map(dated::matcher)
                .filter(Matcher::matches)
                .collect(Collectors.groupingBy(m -> m.group(2),
                        Collectors.mapping(m -> m.group(1), Collectors.toList())));

        LocalDateTime now = LocalDateTime.now(ZoneId.systemDefault());
        String stamp = now.format(DateTimeFormatter.ofPattern("yyyy-MM-dd HH:mm"));
        Duration autosave = Duration.ofMinutes(5).plusSeconds(30);

        DefaultTableModel table = new DefaultTableModel(new Object[] {"Name", "Size", "Type"}, 0);
        for (String f : files) {
            table.addRow(new Object[] {f, f.length() * 1024, f.substring(f.lastIndexOf('.') + 1)});
        }
        DefaultListModel<String> list = new DefaultListModel<>();
        files.forEach(list::addElement);
        DefaultMutableTreeNode root = new DefaultMutableTreeNode("Documents");
        byYear.forEach((year, names) -> {
            DefaultMutableTreeNode node = new DefaultMutableTreeNode(year);
            names.forEach(n -> node.add(new DefaultMutableTreeNode(n)));
            root.add(node);
        });
        DefaultTreeModel tree = new DefaultTreeModel(root);
        PlainDocument document = new PlainDocument();
        document.insertString(0, "Opened " + stamp + "\n" + String.join("\n", files), null);

        Element saved = settings.createElement("lastStart");
        saved.setTextContent(stamp);
        settings.getDocumentElement().appendChild(saved);
        Transformer out = TransformerFactory.newInstance().newTransformer();
        out.setOutputProperty(OutputKeys.INDENT, "yes");
        StringWriter xml = new StringWriter();
        out.transform(new DOMSource(settings), new StreamResult(xml));
        logger.info("autosave every " + autosave.getSeconds() + " s");
        handler.flush();

        System.out.println("desktop: width=" + width + " rows=" + table.getRowCount()
                + " list=" + list.size() + " tree=" + tree.getChildCount(root)
                + " doc=" + document.getLength() + " xml=" + (xml.toString().length() > 0)
                + " log=" + (logText.toString().length() > 0) + " args=" + Arrays.toString(args));
    }
}
