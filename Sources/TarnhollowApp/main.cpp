#include <cstdio>

int main() {
    std::puts("Tarnhollow: the app shell is not built yet.");
    return 0;
}
