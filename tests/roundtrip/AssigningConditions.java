// roundtrip-level: 13
// Conditions whose && / || parts assign a variable, a field or an array element, or step one
// with ++ / --, in ifs and in loop tests; the calls log their order.
public class AssigningConditions {
    int[] table;
    int count;
    AssigningConditions next;
    static StringBuilder log = new StringBuilder();

    static int f(int v) {
        log.append(v).append(',');
        return v;
    }

    int get(int h) {
        int[] tab;
        int n;
        int first;
        if ((tab = table) != null && (n = tab.length) > 0 && (first = tab[(n - 1) & h]) != 0)
            return first;
        return -1;
    }

    int scan() {
        int[] tab;
        int n = 0;
        while ((tab = table) != null
                && n < tab.length)
            n++;
        return n;
    }

    static int carry(byte[] c) {
        int n = 0;
        for (int i = c.length - 1; (++c[i] == 0) && (i > 0); i--)
            n++;
        return n;
    }

    static int emptyOrMissing(String[] names, int k) {
        String s;
        if (k >= names.length || (s = names[k]) == null || s.length() == 0)
            return 0;
        return s.length();
    }

    int chain() {
        int depth = 0;
        AssigningConditions p = this;
        while ((p = p.next) != null && ++depth < 10 && (count += f(depth)) < 100)
            log.append('.');
        return depth * 1000 + count;
    }

    static int steps(int[] a) {
        int i = -1;
        int sum = 0;
        while (++i < a.length && a[i] != 0)
            sum += a[i];
        int j = a.length;
        do
            sum += 7;
        while (j-- > 0 && (sum = sum * 3 % 1000) != 0 && f(j) >= 0);
        return sum * 100 + i;
    }

    static int calls(int a, int b) {
        int x;
        int y;
        if ((x = f(a)) > 2 || (y = f(b)) < 0)
            return x;
        if ((x = f(a + b)) != 0 && (y = f(x * 2)) > x)
            return y - x;
        return -x;
    }

    static long longs(long[] w, int k) {
        long v;
        int idx = 0;
        while (idx < w.length && (v = w[idx++] ^ k) != 3L && (w[idx - 1] = v) >= 0L)
            k++;
        return idx * 10000L + k + w[0];
    }

    public static void main(String[] args) {
        AssigningConditions a = new AssigningConditions();
        System.out.println(a.get(1) + " " + a.scan() + " " + a.chain());
        a.table = new int[] {4, 5, 6};
        a.next = new AssigningConditions();
        a.next.next = new AssigningConditions();
        a.next.next.next = a;
        System.out.println(a.get(1) + " " + a.get(0) + " " + a.scan() + " " + a.chain() + " " + log);
        byte[] c = {-1, -1, 3};
        byte[] d = {-1, -1, -1};
        System.out.println(carry(c) + " " + carry(d) + " " + c[0] + c[1] + c[2] + " " + d[0] + d[1] + d[2]);
        String[] names = {"ab", null, "", "xyz"};
        System.out.println(emptyOrMissing(names, 0) + " " + emptyOrMissing(names, 1) + " "
                + emptyOrMissing(names, 2) + " " + emptyOrMissing(names, 3) + " " + emptyOrMissing(names, 4));
        log.setLength(0);
        System.out.println(steps(new int[] {1, 2, 0, 4}) + " " + steps(new int[] {}) + " " + log);
        log.setLength(0);
        System.out.println(calls(3, 4) + " " + calls(1, -2) + " " + calls(0, 0) + " " + calls(1, 5) + " " + log);
        long[] w = {5, 1, -9, 7};
        System.out.println(longs(w, 0) + " " + longs(new long[] {3}, 0) + " " + w[0] + w[1] + w[2] + w[3]);
    }
}
