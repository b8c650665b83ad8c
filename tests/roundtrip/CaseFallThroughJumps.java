// roundtrip-level: 8
// A case that jumps to the label of the case after it, where its code falls through to: an if
// without else before the next label, an if-else, a break inside the if, a loop before the
// next label.
public class CaseFallThroughJumps {
    static int skipInto(int k, int c) {
        int r = 0;
        switch (k) {
            case 1:
                r += 3;
                if (c > 2) {
                    r = -r;
                }
            case 2:
                r++;
                break;
            case 3:
                if (c == 0) {
                    r = 50;
                    break;
                }
            case 4:
                r += 7;
                if (c == 1)
                    return r * 2;
            default:
                r--;
        }
        return r;
    }

    static String words(int k, boolean b) {
        StringBuilder sb = new StringBuilder();
        switch (k) {
            case 0:
                if (b)
                    sb.append("t");
                else
                    sb.append("f");
            case 1:
                sb.append("one");
                break;
            case 2:
                for (int i = 0; i < 3; i++)
                    sb.append(i);
            case 3:
                sb.append("three");
        }
        return sb.toString();
    }

    public static void main(String[] args) {
        for (int k = -1; k < 6; k++) {
            StringBuilder line = new StringBuilder();
            for (int c = 0; c < 4; c++)
                line.append(skipInto(k, c)).append(' ');
            System.out.println(line + words(k, true) + " " + words(k, false));
        }
    }
}
