#pragma once

// Both windows on a watched file system, made fresh for each test.

#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>
#include <memory>

#include "conversion/FileLayer.h"
#include "tests/support/ScratchFolder.h"
#include "ui/Help.h"
#include "ui/main.h"

namespace marrowick::test {

// The host file system, watched: counts the opens of a run and notes the
// cursor shown while the input is opened.
class WatchedFileSystem : public FileSystem {
  public:
    int OpenForReading(const std::string& path, FileHandle& file) override {
        ++opens;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursorDuringRun = cursor ? cursor->shape() : Qt::BlankCursor;
        return host_.OpenForReading(path, file);
    }
    int OpenForWriting(const std::string& path, FileHandle& file) override {
        ++opens;
        return host_.OpenForWriting(path, file);
    }
    int Read(FileHandle file, char* buffer, std::size_t capacity, std::size_t& count) override {
        return host_.Read(file, buffer, capacity, count);
    }
    int Write(FileHandle file, const char* bytes, std::size_t count) override {
        return host_.Write(file, bytes, count);
    }
    int Close(FileHandle file) override { return host_.Close(file); }
    bool IsCharacterDevice(FileHandle file) override { return host_.IsCharacterDevice(file); }

    int opens = 0;
    Qt::CursorShape cursorDuringRun = Qt::BlankCursor;

  private:
    FileSystem& host_ = HostFileSystem();
};

// Whether the platform measures text in real fonts. The offscreen platform
// on Windows has no font database: every glyph is a box as wide as the font
// is high, so widths that follow from text say nothing there.
inline bool MeasuresRealText() { return !QFontDatabase::families().isEmpty(); }

// Both windows as start-up creates them, the main window shown and active,
// and a scratch folder for the files of a run.
class WindowTest : public ScratchFolderTest {
  protected:
    WindowTest() : ScratchFolderTest("marrowick-ui-") {}

    void SetUp() override {
        ScratchFolderTest::SetUp();
        if (HasFatalFailure()) return;
        form1_ = std::make_unique<TForm1>(files_);
        Form1 = form1_.get();
        form2_ = std::make_unique<TForm2>();
        Form2 = form2_.get();
        form1_->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form1_.get()));
    }
    // The windows go before their folder: nothing of theirs may hold it.
    void TearDown() override {
        Form2 = nullptr;
        Form1 = nullptr;
        form2_.reset();
        form1_.reset();
        ScratchFolderTest::TearDown();
    }

    // The test's folder, and a file in it, as Qt writes paths.
    QString Folder() const {
        return QDir::fromNativeSeparators(QString::fromStdU16String(dir_.u16string()));
    }
    QString Path(const char* name) const { return Folder() + '/' + QString::fromLatin1(name); }

    WatchedFileSystem files_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
};

}  // namespace marrowick::test
