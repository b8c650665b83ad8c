// roundtrip-level: 13
// Loops whose increments sit next to the loads of their tests. ecj ends the body of a for loop
// with two counters with their iinc instructions and jumps to the test that loads both, so the
// last increment must stay in the update, not become a --j of the test.
public class CountingLoops {
    static int steps(int n) {
        int count = 0;
        for (int i = 0, j = n; i < j; i++, j--)
            count += j - i;
        return count;
    }

    static String pairs(int n) {
        String text = "";
        for (int i = 0, j = n; i < j; i += 2, j--)
            text += i + ":" + j + " ";
        return text;
    }

    static int countdown(int n) {
        int seen = 0;
        while (--n > 0)
            seen += n;
        return seen;
    }

    public static void main(String[] args) {
        System.out.println(steps(5) + " " + steps(6) + " " + steps(0));
        System.out.println(pairs(7));
        System.out.println(countdown(4));
    }
}
