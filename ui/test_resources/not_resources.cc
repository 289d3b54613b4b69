// A shared object without the resource entry point, for the layer's tests.
extern "C" int QrSomethingElse() { return 1; }
