#pragma once

#include "ui/UiTest.h"

#include "base/Paths.h"
#include "support/FakeKelto.h"
#include "ui/browser/FileList.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <vector>

namespace dresk::test {

// The main window set up to send: files a.zip to d.zip in out/, three echoes, the stand-in
// processor recording every run.
class SendFromWindow : public UiTest {
protected:
    SendFromWindow() : recordEnv("FAKE_KELTO_RECORD", start.file("record")) {}

    // extra: more of dresk.ini, after its [options] section.
    void prepare(const std::string& processor = fakeKeltoPath(), const std::string& extra = {}) {
        std::filesystem::create_directory(start.path() / "out");
        for (const char* name : {"a.zip", "b.zip", "c.zip", "d.zip"})
            writeFile(out(name), name);
        writeFile(start.file("olvane.cfg"),
                  "filearea R50.SOFT /a\nfilearea SU.FILES /b\nfilearea FIDO.DOCS /c\n");
        writeSettings("[path]\nconfig=" + start.file("olvane.cfg") + "\nkelto=" + processor +
                      "\nlast=" + start.file("out") + "\n[options]\npref_fecho=r50.soft\n" + extra);
        startProgram();
    }
    std::string out(const std::string& name) const { return joinPath(start.file("out"), name); }
    template <typename T> T* widget(const char* name) const {
        return windows->mainform->findChild<T*>(name);
    }
    void choose(const std::vector<std::string>& names, const QString& echo,
                const QString& description) {
        windows->mainform->fileList().selectNames(names);
        auto* selector = widget<QComboBox>("fileecho");
        selector->setCurrentIndex(selector->findText(echo));
        widget<QLineEdit>("descr")->setText(description);
    }
    // Presses the send button and waits for the send to end; returns the texts of the
    // message boxes it brought up, answered with OK.
    QString press() {
        return answerMessageBox([&] {
            widget<QPushButton>("hatch")->click();
            EXPECT_TRUE(waitUntil([&] {
                return !windows->mainform->isSending() && !windows->mainform->isLoading();
            }));
        });
    }
    std::size_t runs() const { return readFakeKeltoRecords(start.file("record")).size(); }

    ScopedEnv recordEnv;
};

} // namespace dresk::test
