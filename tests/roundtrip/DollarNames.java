// roundtrip-level: 13
// Top-level classes whose names start with a "$" (shaded and generated code): only the
// InnerClasses table makes a class nested, so these print as written, and no constructor
// parameter is taken for an outer instance.
public class DollarNames {
    public static void main(String[] args) {
        System.out.println(new $Writer(3).api() + " " + new $Proxy(4).api() + " " + new $Writer(5).twice());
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
