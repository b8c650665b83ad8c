// roundtrip-level: 13
// An if whose then-block ends in a synchronized or try statement: ecj's jump over the else
// leaves from inside the statement, past its handler, and must still close the then-block.
public class BlocksBeforeElse {
    static int n;

    static void locked(boolean a, boolean b) {
        if (a) {
            synchronized (BlocksBeforeElse.class) {
                n += 1;
                if (b)
                    n += 1000;
            }
        } else if (b) {
            n += 10;
        }
        n += 100;
    }

    static void tried(boolean a, int d) {
        if (a) {
            try {
                n += 7 / d;
            } catch (ArithmeticException e) {
                n += 3;
            }
        } else {
            n += 20;
        }
        n *= 2;
    }

    public static void main(String[] args) {
        for (int k = 0; k < 4; k++) {
            locked((k & 1) != 0, (k & 2) != 0);
            tried((k & 1) != 0, k / 2);
            System.out.println(n);
        }
    }
}
