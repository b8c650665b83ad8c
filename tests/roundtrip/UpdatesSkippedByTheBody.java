// A counter set before a loop and raised as the body's last statement, which a branch of the
// body skips on its way back to the test: the raise is no for update, which would run on that
// way too. Without line numbers only the counter's slot links the statements.
import java.util.Arrays;
import java.util.Iterator;

public class UpdatesSkippedByTheBody {
    static int matches(Iterator<String> left, Iterator<String> right) {
        int n = 0;
        while (left.hasNext() && right.hasNext())
            if (left.next().equals(right.next()))
                n++;
        return n;
    }

    static int positives(int[] values) {
        int n = 0;
        int i = 0;
        while (i < values.length) {
            if (values[i++] <= 0)
                continue;
            n++;
        }
        return n;
    }

    static int steps(int[] values) {
        int i = 0;
        while (i < values.length) {
            if (values[i] < 0) {
                i += 2;
                continue;
            }
            i++;
        }
        return i;
    }

    public static void main(String[] args) {
        System.out.println(matches(Arrays.asList("a", "b", "c").iterator(), Arrays.asList("a", "x", "c").iterator()));
        int[] values = {1, -1, 5, 0, 3, -4, 7};
        System.out.println(positives(values) + " " + steps(values));
    }
}
