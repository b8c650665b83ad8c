// roundtrip-level: 13
// Top-level classes whose names start with a "$" (shaded and generated code): only the
// InnerClasses table makes a class nested, so these print as written, and no constructor
// parameter is taken for an outer instance. Other classes name them as written too
// (Gen$Proxy beside Gen's member class Gen.Inner).
public class DollarNames {
    public static void main(String[] args) {
        System.out.println(new $Writer(3).api() + " " + new $Proxy(4).api() + " " + new $Writer(5).twice());
        Gen$Proxy p = new Gen$Proxy(3);
        Gen.Inner q = new Gen.Inner();
        System.out.println(p.v + " " + q.w + " " + Gen$Proxy.twice(p) + " " + new Gen().make().v);
    }
}

class Gen {
    static class Inner {
        int w = 7;
    }

    Gen$Proxy make() {
        return new Gen$Proxy(9);
    }
}

class Gen$Proxy {
    final int v;

    Gen$Proxy(int v) {
        this.v = v;
    }

    static int twice(Gen$Proxy p) {
        return p.v * 2;
    }
}

class $Visitor {
    protected final int api;

    $Visitor(int api) {
        this.api = api;
    }

    int api() {
        return api;
    }
}

class $Writer extends $Visitor {
    $Writer(int flags) {
        super(flags * 2);
    }

    int twice() {
        return new $Proxy(api).api() * 2;
    }
}

class $Proxy extends $Visitor {
    $Proxy(int v) {
        super(v + 1);
    }
}
