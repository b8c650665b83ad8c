// roundtrip-level: 8
// try/finally shapes whose copies javac and ecj lay out apart from the block: a conditional
// in the finally block, a local or catch variable the block declares (another slot in each
// copy), an increment just before the copy, and ecj's exits that jump to one copy after the
// handler (from a switch case, a conditional, a loop), and a finally block whose last
// statement (a try with an empty catch, a synchronized block) holds the jump out of each copy.
// Each finally prints, so a copy kept or lost on a path changes the output.
public class FinallyShapes {
    static int work(int n) {
        if (n == 7)
            throw new IllegalStateException("seven");
        return n * 2;
    }

    static void end(boolean b) {
        System.out.println("end " + b);
    }

    static int conditionalArgument(int a) {
        int n = -1;
        try {
            n = work(a);
            if (n > 10)
                return n;
            n++;
        } finally {
            end(n > -1);
        }
        return n;
    }

    static int localInFinally(int a) {
        int n = 0;
        try {
            n = work(a);
            if (n > 4)
                return n;
        } finally {
            int k = n * 3;
            System.out.println("k " + k);
        }
        return -n;
    }

    static int ifInFinally(int a) {
        int n = 0;
        try {
            n = work(a);
            if (n > 4)
                return n;
        } finally {
            if (n > 2)
                System.out.println("big");
            else
                System.out.println("small");
        }
        return -n;
    }

    static int catchInFinally(int a) {
        try {
            return work(a);
        } finally {
            try {
                work(a + 4);
            } catch (RuntimeException e) {
                System.out.println("inner " + e.getMessage());
            }
        }
    }

    static int loopExits(int a) {
        int s = 0;
        for (int i = 0; i < a; i++) {
            try {
                if (i == 2)
                    continue;
                if (i == 4)
                    break;
                s += work(i);
            } finally {
                s++;
                System.out.println("loop " + i);
            }
        }
        return s;
    }

    static int switchExits(int a) {
        int s = 0;
        try {
            switch (a) {
            case 1:
                return 10;
            case 3:
                s = 4;
                break;
            default:
                s = work(a);
            }
        } finally {
            s += 100;
            System.out.println("s " + s);
        }
        return s;
    }

    static int doWhileInTry(int a, boolean open) {
        int n = 0;
        try {
            if (!open)
                return -1;
            do {
                n += work(a);
            } while (n < 10 && open);
            return n;
        } finally {
            end(n > 5);
        }
    }

    static final Object lock = new Object();
    static int count;

    static void emptyCatchInFinally(int a) {
        boolean ok = false;
        try {
            work(a);
            ok = true;
        } finally {
            try {
                if (!ok)
                    System.out.println("failed " + work(a));
            } catch (Throwable ignore) {
            }
        }
    }

    static void synchronizedInFinally(int a) {
        try {
            work(a);
        } finally {
            synchronized (lock) {
                count++;
                System.out.println("count " + count);
            }
        }
    }

    // The finally block's if has a try in its else; the copy's then-branch jumps out of the
    // statement directly, and the try's catch variable has another slot in each copy.
    static void suppressed(int a, int b) {
        Throwable first = null;
        try {
            work(a);
        } catch (Throwable e) {
            first = e;
            throw e;
        } finally {
            if (first == null) {
                work(b);
            } else {
                try {
                    work(b);
                } catch (Throwable second) {
                    if (first != second)
                        second.addSuppressed(first);
                    throw second;
                }
            }
        }
    }

    public static void main(String[] args) {
        for (int a : new int[] {1, 3, 7, 9}) {
            try { System.out.println(conditionalArgument(a)); } catch (RuntimeException e) { System.out.println("E " + e.getMessage()); }
            try { System.out.println(localInFinally(a)); } catch (RuntimeException e) { System.out.println("E " + e.getMessage()); }
            try { System.out.println(ifInFinally(a)); } catch (RuntimeException e) { System.out.println("E " + e.getMessage()); }
            try { System.out.println(catchInFinally(a)); } catch (RuntimeException e) { System.out.println("E " + e.getMessage()); }
            try { System.out.println(loopExits(a)); } catch (RuntimeException e) { System.out.println("E " + e.getMessage()); }
            try { System.out.println(switchExits(a)); } catch (RuntimeException e) { System.out.println("E " + e.getMessage()); }
            try { System.out.println(doWhileInTry(a, a != 9)); } catch (RuntimeException e) { System.out.println("E " + e.getMessage()); }
            try { emptyCatchInFinally(a); System.out.println("ok"); } catch (RuntimeException e) { System.out.println("E " + e.getMessage()); }
            try { synchronizedInFinally(a); } catch (RuntimeException e) { System.out.println("E " + e.getMessage()); }
            for (int b : new int[] {1, 7}) {
                try { suppressed(a, b); System.out.println("ok"); } catch (RuntimeException e) { System.out.println("E " + e.getMessage() + " " + e.getSuppressed().length); }
            }
        }
    }
}
