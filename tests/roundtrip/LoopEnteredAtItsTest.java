// roundtrip-level: 13
// roundtrip-allow: marked
// ecj compiles a loop whose test ends in a constant true as goto T; S: body; T: if (!c) exit;
// goto S. The loop is entered at its test: the body must not run before the first test.
public class LoopEnteredAtItsTest {
    static boolean sz = true;

    public static void main(String[] args) {
        int c = 0;
        int n = 0;
        while (c++ < 5 && ((true || false) | (sz | sz))) {
            n++;
        }
        int d = 9;
        while (d < 3 && (true | sz)) {
            n += 10;
        }
        System.out.println(c + " " + n);
    }
}
