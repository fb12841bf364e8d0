package bench;

import javafx.application.Application;
import javafx.scene.Scene;
import javafx.scene.control.Label;
import javafx.scene.layout.StackPane;
import javafx.stage.Stage;

// The JavaFX sample of scripts/bench: an Application subclass without main, whose first window
// is a stage with a label; the bench ends it once the window is mapped.
public class FxWindow extends Application {
    @Override
    public void start(Stage stage) {
        stage.setTitle("FxWindow");
        stage.setScene(new Scene(new StackPane(new Label("JavaFX first window")), 400, 300));
        stage.show();
    }
}
