// The window My bonds with ten thousand bonds: its memory above the empty
// window against the command line's report of the same bonds, and the time
// from reading the file to the table shown. POSIX only (it reads /proc and
// measures a child).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>

#include "SyntheticBonds.h"
#include "bonds/BondsFile.h"
#include "tests/support/CommandLine.h"
#include "ui/Bonds.h"
#include "ui/FailureBox.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The process's resident memory now, in KiB.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The peak resident memory of the command line's report, in KiB, as GNU
// time measures it: a child of this process would start with the pages
// this process holds, which would count in its peak.
long ReportPeakKiB(const fs::path& bonds, const fs::path& values, const fs::path& report) {
    const fs::path peak = report.parent_path() / "peak";
    const int status =
        marrowick::test::RunProgram("/usr/bin/time",
                                    {"-f", "%M", "-o", peak.string(), MARROWICK_CONVERT, "--bonds",
                                     bonds.string(), "--report", values.string(), report.string()},
                                    {});
    if (status != 0) throw std::runtime_error("the command line's report failed");
    long kib = 0;
    std::ifstream(peak) >> kib;
    return kib;
}

}  // namespace

int main(int argc, char** argv) try {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int count = argc > 1 ? std::stoi(argv[1]) : 10000;
    const fs::path folder = fs::temp_directory_path() / "marrowick-bench-bonds-window";
    fs::create_directories(folder);
    const fs::path bonds = folder / "bonds.csv";
    marrowick::bench::WriteBondsFile(bonds, count);
    const fs::path values = MARROWICK_CLASSIC_FILE;
    const long reportPeak = ReportPeakKiB(bonds, values, folder / "report.csv");

    QApplication app(argc, argv);
    marrowick::SetApplicationTitle(QStringLiteral("Marrowick"));
    QWidget owner;
    QComboBox baseUnit;
    baseUnit.setEditable(true);
    baseUnit.setEditText(QStringLiteral("100"));
    marrowick::TBondsForm window(baseUnit, owner);
    window.show();
    QApplication::processEvents();
    const long empty = ResidentKiB();

    window.LoadValuesFile(QString::fromStdString(values.string()));
    QApplication::processEvents();
    const Clock::time_point read = Clock::now();
    const marrowick::BondsSheet sheet = marrowick::ReadBondsSheetFile(bonds.string());
    const Clock::time_point readDone = Clock::now();
    window.OpenBondsFile(QString::fromStdString(bonds.string()));
    window.BondsTable->viewport()->repaint();
    QApplication::processEvents();
    const Clock::time_point shown = Clock::now();
    const long full = ResidentKiB();
    if (window.Rows->rowCount() != count) throw std::runtime_error("not every bond was shown");

    const double fileRead = Milliseconds(readDone - read);
    const double toShown = Milliseconds(shown - readDone) - fileRead;
    std::cout << std::fixed << std::setprecision(1);
    std::cout << "bonds window, " << count << " bonds (" << fs::file_size(bonds) / 1024
              << " KiB) valued by " << values.filename().string() << ", " << sheet.rows.size()
              << " rows\n";
    std::cout << "memory above the empty window: " << (full - empty) / 1024.0
              << " MiB; the command line's report: " << reportPeak / 1024.0 << " MiB peak\n";
    std::cout << std::setprecision(2) << "memory, bonds window above empty / report peak: "
              << static_cast<double>(full - empty) / static_cast<double>(reportPeak) << "\n";
    std::cout << std::setprecision(1) << "time, bonds file read: " << fileRead
              << " ms; from the file read to the table shown: " << toShown << " ms\n";
    fs::remove_all(folder);
    return 0;
} catch (const std::exception& failure) {
    std::cerr << "marrowick-bench-bonds-window: " << failure.what() << "\n";
    return 1;
}
