// A JSON export read as a stream of parser events, keeping only the records'
// fields and the members that say whether the export is whole.
#include "conversion/JsonExportReader.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/Failures.h"

namespace marrowick {
namespace {

// Read in larger pieces than the classic file's blocks.
constexpr std::size_t kPiece = 64 * 1024;

// The bytes of the source as the parser takes them, one at a time, with the
// limits on the whole text, on the stretch between two parser events and on
// the stretch between two values. The parser keeps every byte since its last
// value for its messages, so the last limit bounds its memory too.
// Past a limit, or after a failed read, the text ends for the parser and the
// reason is kept here.
class JsonInput {
  public:
    JsonInput(ByteSource& source, std::size_t byteLimit) : source_(source), limit_(byteLimit) {}

    bool Available() {
        if (position_ < count_) return true;
        return Fill();
    }
    char Current() const noexcept { return piece_[position_]; }
    void Advance() noexcept {
        ++position_;
        ++delivered_;
        ++sinceEvent_;
        ++sinceValue_;
    }

    // A parser event: a token ended.
    void Event() noexcept { sinceEvent_ = 0; }
    // A value or a member's name ended.
    void Value() noexcept {
        sinceEvent_ = 0;
        sinceValue_ = 0;
    }

    std::size_t Delivered() const noexcept { return delivered_; }
    // The text ended where the source did, not at a limit or a failed read.
    bool EndedNaturally() const noexcept {
        return ended_ && failure_ == 0 && !tooLarge_ && !tooLong_ && !withoutValues_;
    }
    int Failure() const noexcept { return failure_; }
    bool TooLarge() const noexcept { return tooLarge_; }
    bool TooLong() const noexcept { return tooLong_; }
    bool WithoutValues() const noexcept { return withoutValues_; }

  private:
    bool Fill() {
        if (ended_ || failure_ != 0 || tooLarge_ || tooLong_ || withoutValues_) return false;

        if (beyondLimit_) {
            tooLarge_ = true;
            return false;
        }
        if (sinceEvent_ > kJsonTokenLimit) {
            tooLong_ = true;
            return false;
        }
        if (sinceValue_ > kJsonTokenLimit) {
            withoutValues_ = true;
            return false;
        }
        position_ = 0;
        count_ = 0;
        std::size_t received = 0;
        if (const int code = source_.Read(piece_.data(), piece_.size(), received); code != 0) {
            failure_ = code;
            return false;
        }
        if (received == 0) {
            ended_ = true;
            return false;
        }
        // A text of exactly the bound is read whole; a byte more is too large.
        if (delivered_ >= limit_) {
            tooLarge_ = true;
            return false;
        }
        count_ = std::min(received, limit_ - delivered_);
        beyondLimit_ = count_ < received;
        return true;
    }

    ByteSource& source_;
    std::size_t limit_;
    std::vector<char> piece_ = std::vector<char>(kPiece);
    std::size_t position_ = 0;
    std::size_t count_ = 0;
    std::size_t delivered_ = 0;
    std::size_t sinceEvent_ = 0;
    std::size_t sinceValue_ = 0;
    int failure_ = 0;
    bool ended_ = false;
    bool tooLarge_ = false;
    bool beyondLimit_ = false;  // the last piece held bytes past the bound
    bool tooLong_ = false;
    bool withoutValues_ = false;
};

// The input as the parser's iterator pair: a default-constructed one is the end.
class JsonInputIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    JsonInputIterator() = default;
    explicit JsonInputIterator(JsonInput& input) noexcept : input_(&input) {}

    char operator*() const noexcept { return input_->Current(); }
    JsonInputIterator& operator++() noexcept {
        input_->Advance();
        return *this;
    }
    bool operator==(const JsonInputIterator& other) const { return AtEnd() == other.AtEnd(); }
    bool operator!=(const JsonInputIterator& other) const { return !(*this == other); }

  private:
    bool AtEnd() const { return input_ == nullptr || !input_->Available(); }

    JsonInput* input_ = nullptr;
};

using Json = nlohmann::json;

// What a container being read is, as far as an export is concerned.
enum class Place : unsigned char { Top, Data, Record, Meta, Links, Ignored };
// The member of the top object whose value comes next.
enum class Member : unsigned char { None, Data, Meta, Links };

// The parser's events, turned into records and the export's shape.
class ExportEvents {
  public:
    ExportEvents(JsonInput& input, const std::function<void(const ExportCells&)>& record)
        : input_(input), record_(record) {}

    // Scalars.
    bool null() { return Scalar(std::string(), ScalarKind::Null); }
    bool boolean(bool value) { return Scalar(value ? "true" : "false", ScalarKind::Other); }
    bool number_integer(Json::number_integer_t value) {
        return Scalar(std::to_string(value), ScalarKind::Other);
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        if (Parent() == Place::Meta && metaKey_ != MetaKey::Other) {
            input_.Value();
            (metaKey_ == MetaKey::TotalCount ? shape_.totalCount : shape_.totalPages) = value;
            return true;
        }
        return Scalar(std::to_string(value), ScalarKind::Other);
    }
    // A number is kept as written: its text is what a message quotes.
    bool number_float(Json::number_float_t, const std::string& text) {
        return Scalar(text, ScalarKind::Other);
    }
    bool string(std::string& text) { return Scalar(text, ScalarKind::String); }
    bool binary(Json::binary_t&) { return Scalar(std::string(), ScalarKind::Other); }

    // Containers.
    bool start_object(std::size_t) { return Open(true); }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_array() { return Close(); }

    bool key(std::string& name) {
        input_.Value();
        switch (Parent()) {
            case Place::Top:
                member_ = name == "data"    ? Member::Data
                          : name == "meta"  ? Member::Meta
                          : name == "links" ? Member::Links
                                            : Member::None;
                break;
            case Place::Record:
                field_ = kRecordFieldCount;
                for (std::size_t k = 0; k < kRecordFieldCount; ++k) {
                    if (name == kRecordFields[k].name) field_ = k;
                }
                break;
            case Place::Meta:
                metaKey_ = name == "total-count"   ? MetaKey::TotalCount
                           : name == "total-pages" ? MetaKey::TotalPages
                                                   : MetaKey::Other;
                break;
            case Place::Links:
                linksKey_ = name == "next" ? LinksKey::Next : LinksKey::Other;
                break;
            default:
                break;
        }
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) {
        using Kind = JsonExportProblem::Kind;
        // 406: a number that overflows a double.
        const Kind kind = error.id == 406 ? Kind::OutOfRange
                          : input_.EndedNaturally() && position > input_.Delivered()
                              ? Kind::CutOff
                              : Kind::Damaged;
        problem_ = JsonExportProblem{kind, position};
        return false;
    }

    const JsonExportShape& Shape() const noexcept { return shape_; }
    const std::optional<JsonExportProblem>& Problem() const noexcept { return problem_; }

  private:
    enum class ScalarKind : unsigned char { Null, String, Other };
    enum class MetaKey : unsigned char { Other, TotalCount, TotalPages };
    enum class LinksKey : unsigned char { Other, Next };

    Place Parent() const noexcept { return depth_ == 0 ? Place::Ignored : places_[depth_ - 1]; }

    // A count of meta that is not a whole number counts as none.
    void ForgetMetaNumber() noexcept {
        if (metaKey_ == MetaKey::TotalCount) shape_.totalCount.reset();
        if (metaKey_ == MetaKey::TotalPages) shape_.totalPages.reset();
    }

    // A value in the place the parser is at: the document itself, a member
    // of the top object, a record, a field of a record, or of meta or links.
    bool Scalar(const std::string& text, ScalarKind kind) {
        input_.Value();
        switch (Parent()) {
            case Place::Top:
                if (member_ == Member::Data) dataNotArray_ = true;
                break;
            case Place::Data: {
                // Not an object: a record without fields.
                cells_ = ExportCells();
                record_(cells_);
                break;
            }
            case Place::Record:
                if (field_ < kRecordFieldCount) cells_[field_] = CellText(text);
                break;
            case Place::Meta:
                ForgetMetaNumber();
                break;
            case Place::Links:
                if (linksKey_ == LinksKey::Next) {
                    shape_.nextPage =
                        kind == ScalarKind::String ? !text.empty() : kind != ScalarKind::Null;
                }
                break;
            default:
                break;
        }
        return true;
    }

    bool Open(bool object) {
        input_.Event();
        if (depth_ == kJsonDepthLimit) {
            problem_ = JsonExportProblem{JsonExportProblem::Kind::TooDeep, input_.Delivered()};
            return false;
        }
        Place place = Place::Ignored;
        switch (Parent()) {
            case Place::Ignored:
                if (depth_ == 0 && object) place = Place::Top;
                break;
            case Place::Top:
                if (member_ == Member::Data) {
                    if (object || dataSeen_) {
                        dataNotArray_ = true;
                    } else {
                        place = Place::Data;
                        dataSeen_ = true;
                    }
                } else if (member_ == Member::Meta && object) {
                    place = Place::Meta;
                    shape_.totalCount.reset();
                    shape_.totalPages.reset();
                } else if (member_ == Member::Links && object) {
                    place = Place::Links;
                    shape_.nextPage = false;
                }
                break;
            case Place::Data:
                cells_ = ExportCells();
                if (object) {
                    place = Place::Record;
                } else {
                    // An array in place of a record: a record without fields.
                    record_(cells_);
                }
                break;
            case Place::Record:
                if (field_ < kRecordFieldCount) cells_[field_] = object ? "{...}" : "[...]";
                break;
            case Place::Meta:
                ForgetMetaNumber();
                break;
            case Place::Links:
                if (linksKey_ == LinksKey::Next) shape_.nextPage = true;
                break;
        }
        places_[depth_++] = place;
        return true;
    }

    bool Close() {
        input_.Event();
        const Place place = places_[--depth_];
        if (place == Place::Record) record_(cells_);
        return true;
    }

  public:
    bool DataIsArray() const noexcept { return dataSeen_ && !dataNotArray_; }

  private:
    JsonInput& input_;
    const std::function<void(const ExportCells&)>& record_;
    std::array<Place, kJsonDepthLimit> places_{};
    std::size_t depth_ = 0;
    Member member_ = Member::None;
    MetaKey metaKey_ = MetaKey::Other;
    LinksKey linksKey_ = LinksKey::Other;
    std::size_t field_ = kRecordFieldCount;
    ExportCells cells_;
    bool dataSeen_ = false;
    bool dataNotArray_ = false;
    JsonExportShape shape_;
    std::optional<JsonExportProblem> problem_;
};

}  // namespace

JsonExportShape ReadJsonExport(ByteSource& source, std::size_t byteLimit,
                               const std::function<void(const ExportCells&)>& record) {
    JsonInput input(source, byteLimit);
    ExportEvents events(input, record);
    const bool parsed = Json::sax_parse(JsonInputIterator(input), JsonInputIterator(), &events);
    // The reasons the text ended early come before what the parser made of it.
    if (input.Failure() != 0) throw FileIoError(input.Failure());
    using Kind = JsonExportProblem::Kind;
    if (input.TooLarge()) throw JsonExportProblem{Kind::TooLarge, input.Delivered()};
    if (input.TooLong()) throw JsonExportProblem{Kind::TooLong, input.Delivered()};
    if (input.WithoutValues()) throw JsonExportProblem{Kind::WithoutValues, input.Delivered()};
    if (events.Problem()) throw *events.Problem();
    if (!parsed) throw JsonExportProblem{Kind::Damaged, input.Delivered()};
    JsonExportShape shape = events.Shape();
    shape.hasData = events.DataIsArray();
    return shape;
}

}  // namespace marrowick
