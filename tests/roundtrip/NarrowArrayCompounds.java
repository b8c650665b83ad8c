// roundtrip-level: 13
// Compound assignments to byte, char and short array elements: the sum is narrowed to the
// element type (c[i] = (byte)(c[i] + 1)), and the index may have side effects.
public class NarrowArrayCompounds {
    static void xor(byte[] a, int o, byte[] d) {
        for (int i = 0; i < d.length; )
            a[o++] ^= d[i++];
    }

    static boolean carry(byte[] c, int i) {
        return ++c[i] != 0;
    }

    public static void main(String[] args) {
        byte[] a = {1, 2, 3, 127};
        xor(a, 1, new byte[] {5, 6, -1});
        char[] s = {'a', 'y'};
        s[1] += 3;
        s[0]++;
        short[] h = {32767, 7};
        int k = 0;
        h[k++] += 2;
        h[k] <<= 13;
        System.out.println(a[0] + " " + a[1] + " " + a[2] + " " + a[3] + " " + carry(a, 3) + " " + a[3]);
        System.out.println(s[0] + " " + (int) s[1] + " " + h[0] + " " + h[1] + " " + k);
    }
}
