// roundtrip-level: 13
// One label that an inner loop both breaks and continues: the decompiler sees two targets
// (after the loop, and its test) and names both; the one continued must label the loop itself.
public class BreakAndContinueOneLoop {
    static boolean sz = false;

    public static void main(String[] args) {
        int n = 0;
        int i = 0;
        outer:
        do {
            do {
                n += 3;
                if (n > 40) {
                    break outer;
                }
                if (++i % 3 == 0) {
                    continue outer;
                }
                n++;
            } while (!sz);
            n += 100;
        } while (!sz);
        System.out.println(n + " " + i);
    }
}
