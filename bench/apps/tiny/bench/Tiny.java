package bench;

/** The smallest application: start-up is all there is to measure. */
public final class Tiny {
    private Tiny() {
    }

    public static void main(String[] args) {
        System.out.println("tiny: " + args.length + " arguments");
    }
}
