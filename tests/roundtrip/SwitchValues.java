// roundtrip-level: 17
public class SwitchValues {
    enum Colour { RED, GREEN, BLUE }

    static int calls;

    static int f(int k) {
        calls++;
        return k * 7;
    }

    static int block(int k) {
        int v = switch (k) {
            case 1 -> 10;
            case 2 -> 20;
            default -> {
                int q = k * 3;
                yield q + f(q);
            }
        };
        return v;
    }

    static int throwing(int k) {
        return switch (k) {
            case 0 -> 5;
            case 1 -> f(k);
            default -> throw new IllegalArgumentException("bad " + k);
        };
    }

    static int onEnum(Colour c) {
        return switch (c) {
            case RED -> 1;
            case GREEN -> 2;
            case BLUE -> 3;
        };
    }

    static String onString(String s) {
        return switch (s) {
            case "a", "b" -> "first";
            case "c" -> {
                String t = s + s;
                yield t.toUpperCase();
            }
            default -> "other " + s.length();
        };
    }

    static double branches(int k, double d) {
        return switch (k) {
            case 3 -> Math.abs(d);
            default -> {
                k = k - 2;
                if (k > 4) {
                    yield d * k;
                } else {
                    yield d / 2;
                }
            }
        };
    }

    static String argument(int k) {
        return String.valueOf(switch (k) { case 1 -> 'x'; case 2 -> { calls++; yield 'y'; } default -> 'z'; }) + k;
    }

    static String concat(int k) {
        return "k=" + switch (k) { case 1 -> "one"; default -> { String t = "n" + k; yield t; } } + ";";
    }

    static int conditional(int k, boolean c) {
        return switch (k) {
            case 1 -> c ? 1 : 2;
            case 2 -> { int t = c ? 3 : 4; yield t * 2; }
            default -> 0;
        };
    }

    static int oldStyle(int k) {
        return switch (k) {
            case 1:
                k++;
            case 2:
                yield k;
            default:
                yield 0;
        };
    }

    static int nested(int a, int b) {
        return switch (a) {
            case 1 -> switch (b) { case 1 -> 11; default -> { calls++; yield 12; } };
            case 2 -> { int s = 0; for (int i = 0; i < b; i++) s += i; yield s; }
            default -> -1;
        };
    }

    static int onlyDefault(int k) {
        return switch (k) { default -> { calls += 2; yield k + 1; } };
    }

    static int loopCase(int k) {
        int total = 0;
        for (int i = 0; i < k; i++) {
            total += switch (i % 3) {
                case 0 -> { if (i > 3) { yield 100; } yield i; }
                case 1 -> 2;
                default -> { calls++; yield -1; }
            };
        }
        return total;
    }

    static Object pattern(Object o) {
        return switch (o.hashCode() & 1) {
            case 0 -> { if (o instanceof String s) { yield s.length(); } yield "n"; }
            default -> o;
        };
    }

    public static void main(String[] args) {
        for (int k = -1; k < 5; k++) {
            System.out.println(block(k) + " " + branches(k, 3.5) + " " + argument(k) + " " + concat(k) + " "
                    + conditional(k, k > 1) + " " + conditional(k, false) + " " + oldStyle(k) + " " + nested(k, k + 1)
                    + " " + onlyDefault(k) + " " + loopCase(k + 5));
            try {
                System.out.println(throwing(k));
            } catch (IllegalArgumentException e) {
                System.out.println(e.getMessage());
            }
        }
        for (Colour c : Colour.values())
            System.out.println(onEnum(c));
        for (String s : new String[] {"a", "b", "c", "dd"})
            System.out.println(onString(s));
        System.out.println(pattern("abc") + " " + pattern("ab") + " " + pattern(Integer.valueOf(3)) + " " + pattern(Integer.valueOf(4)));
        System.out.println(calls);
    }
}
