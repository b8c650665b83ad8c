// roundtrip-level: 13
// A loop or if whose body is a single declaration (a value stored in a local the program never
// reads) keeps its braces: a declaration cannot stand alone as a body.
public class DeclarationBodies {
    static int calls;

    static int next(int p) {
        calls++;
        return p * 3;
    }

    public static void main(String[] args) {
        int c = 0;
        do {
            int v = args.length == 7 ? -c : 2147483647;
        } while (++c < 5 && next(c) > 0);
        if (args.length == 0) {
            int w = next(c);
        }
        for (int i = 0; i < 3; i++) {
            long l = next(i);
        }
        while (c-- > 0) {
            String s = "s" + next(c);
        }
        System.out.println(c + " " + calls);
    }
}
