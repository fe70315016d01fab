// One conversion run: open both files, read, price and write row by row, close.
#include "conversion/ConvertValueFile.h"

#include <array>
#include <memory>
#include <optional>

#include "conversion/FiscalDataExport.h"
#include "conversion/IntegerText.h"
#include "conversion/PendingIoCode.h"
#include "conversion/Price.h"
#include "conversion/PriceLines.h"
#include "conversion/PriceListWriter.h"
#include "conversion/ValueFileReader.h"

namespace marrowick {
namespace {

// The open input file; a run that fails releases it on the way out.
class InputFile {
  public:
    InputFile(FileSystem& files, FileHandle file) noexcept : files_(files), file_(file) {}
    ~InputFile() {
        if (open_) files_.Close(file_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    FileHandle Handle() const noexcept { return file_; }
    int Close() {
        open_ = false;
        return files_.Close(file_);
    }

  private:
    FileSystem& files_;
    FileHandle file_;
    bool open_ = true;
};

// The base unit's integer, refused as its bytes read.
std::int32_t ParseBaseUnit(std::string_view text, MessageEncoding encoding) {
    try {
        return ParseIntegerText(text);
    } catch (const IntegerTextError&) {
        throw IntegerTextError(text, encoding);
    }
}

// The loop of a run: every row of `rows` read, priced and written through
// `output`, until the end of the data; then the export's own verdict.
// Returns the number of price lines written.
std::uint64_t WriteRows(ValueSource& rows, PriceListWriter& output, PendingIoCode& pending,
                        std::string_view baseUnitText, MessageEncoding baseUnitEncoding,
                        const PriceListFormat& format) {
    ValueFileReader reader(rows, pending);
    RedemptionRecord record;
    std::array<double, 12> monthPrices{};
    // Converted at the first price, where converting it anew for every price
    // would first fail: after month value 1 of row 1 has been read and
    // checked, before that value's own conversion. An input without rows
    // never converts it.
    std::optional<std::int32_t> baseUnit;
    // Emptied once written.
    std::string_view header = PriceListHeader(format.program);
    std::uint64_t lines = 0;
    for (;;) {
        // Checked before the answer is used: a failed read is never a normal end.
        const bool atEnd = reader.AtEndOfData();
        pending.Check();
        if (atEnd) break;

        reader.ReadRecordHead(record);
        // Quicken's lines copy the head fields as they stand; the other
        // programs' lines would break or change on odd ones.
        if (format.program != PriceProgram::Quicken) CheckRowHead(record, reader.Line());
        // All twelve prices come before the first line, so a row that fails
        // leaves none of its lines behind.
        for (int month = 1; month <= 12; ++month) {
            const std::string& value = reader.ReadMonthValue(record, month);
            if (!baseUnit) baseUnit = ParseBaseUnit(baseUnitText, baseUnitEncoding);
            monthPrices[static_cast<std::size_t>(month - 1)] = ComputePrice(*baseUnit, value);
        }
        if (!header.empty()) {
            output.WriteText(header);
            output.WriteLineEnd();
            pending.Check();
            header = {};
        }
        WritePriceLines(output, format, record, monthPrices, pending);
        output.Flush();
        pending.Check();
        lines += 12;
    }
    // A bad export record ended the data early: reported after the rows before it.
    rows.CheckComplete();
    return lines;
}

}  // namespace

void ConvertValueFile(const std::string& inputPath, const std::string& outputPath,
                      std::string_view baseUnitText, FileSystem& files,
                      MessageEncoding baseUnitEncoding, const PriceListFormat& format) {
    PendingIoCode pending;

    // The input is opened first, so a missing input leaves the output untouched.
    FileHandle inputHandle = 0;
    pending.Record(files.OpenForReading(inputPath, inputHandle));
    pending.Check();
    InputFile input(files, inputHandle);

    FileHandle outputHandle = 0;
    pending.Record(files.OpenForWriting(outputPath, outputHandle));
    pending.Check();
    PriceListWriter output(files, outputHandle, pending, PriceListLineEnd(format.program));

    // Told apart only now, so a classic file still meets the opens and the
    // failures of both files first; an export's rows then take its place.
    FileByteSource file(files, input.Handle());
    const std::unique_ptr<ValueSource> source = RecognizeValueFile(file);
    WriteRows(*source, output, pending, baseUnitText, baseUnitEncoding, format);

    pending.Record(input.Close());
    pending.Check();
    output.Close();
    pending.Check();
}

std::uint64_t ConvertRows(ValueSource& rows, FileSystem& files, FileHandle output,
                          std::string_view baseUnitText, MessageEncoding baseUnitEncoding,
                          const PriceListFormat& format) {
    PendingIoCode pending;
    PriceListWriter writer(files, output, pending, PriceListLineEnd(format.program));
    const std::uint64_t lines =
        WriteRows(rows, writer, pending, baseUnitText, baseUnitEncoding, format);
    writer.Close();
    pending.Check();
    return lines;
}

}  // namespace marrowick
