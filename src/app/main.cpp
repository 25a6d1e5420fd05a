#include <cstdio>

int main() {
    std::puts("velto");
    return 0;
}
