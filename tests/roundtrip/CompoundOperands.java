// roundtrip-level: 13
// Compound assignments used as operands bind like =: (x *= 3) ^ c is not x *= 3 ^ c.
public class CompoundOperands {
    static int si = 5;
    static char sc = 'a';
    static short sh = 3;

    static int shifted(int p) {
        return (p <<= si) ^ (byte) 7;
    }

    public static void main(String[] args) {
        long x = 10;
        int n = (si *= 3) ^ sc;
        long m = (x -= 2) + 5;
        char c = (char) ((sc * -1 ^ ++sh) + shifted(2));
        int[] a = {4};
        int k = (a[0] += 2) * 10;
        System.out.println(n + " " + si + " " + m + " " + x + " " + (int) c + " " + k + " " + a[0]);
    }
}
