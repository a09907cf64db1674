#include <cstdio>

int main() {
    std::puts("oreth-service: not serving yet");
    return 0;
}
