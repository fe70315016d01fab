// The I/O floor of a conversion, as a program of its own: it starts as the
// converter starts, reads its input in the converter's 128-byte blocks and
// writes as many bytes of price lines as the converter would (twelve lines
// of 28 bytes for every row of 85), in 128-byte write-outs and a write-out
// of what is left at the end of each row's lines, and parses and
// formats nothing. A converter's run against it is the cost of the
// conversion itself, start-up included.
//
// Usage: marrowick-io-floor INPUT OUTPUT
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int input = ::open(argv[1], O_RDONLY);
    const int output = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (input < 0 || output < 0) return 1;
    constexpr char kLine[] = "199901EE, 1.087600, 06/2021\r\n";
    std::array<char, 128> block{};
    std::array<char, 128> buffer{};
    std::size_t held = 0;
    std::size_t rowBytes = 0;
    for (;;) {
        const ssize_t got = ::read(input, block.data(), block.size());
        if (got <= 0) break;
        rowBytes += static_cast<std::size_t>(got);
        for (; rowBytes >= 85; rowBytes -= 85) {
            for (int line = 0; line < 12; ++line) {
                for (std::size_t i = 0; i < sizeof kLine - 2; ++i) {
                    buffer[held++] = kLine[i];
                    if (held == buffer.size()) {
                        if (::write(output, buffer.data(), held) < 0) return 1;
                        held = 0;
                    }
                }
            }
            // Every row's lines are handed to the system before the next
            // row is read, as a conversion must.
            if (held > 0 && ::write(output, buffer.data(), held) < 0) return 1;
            held = 0;
        }
    }
    if (held > 0 && ::write(output, buffer.data(), held) < 0) return 1;
    return ::close(input) == 0 && ::close(output) == 0 ? 0 : 1;
}
