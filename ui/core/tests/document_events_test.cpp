/*
 * Raises document events on a test printer and checks them by three traces: the returned value,
 * the notices that arrive on mailslots, and the log lines written by the started monitors. The
 * fixture opens one mailslot per port and reads it in the monitor's place. A test usually starts a
 * document, stores a device mode in its job, and raises the event with nothing but the job id. The
 * stored-form flag outlives a single event, so several tests raise events in a deliberate order.
 * The last tests check the argument, mailslot name and port list without a printer.
 */
#include "ui/core/document_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/mailslot.h"
#include "ui/core/status_monitor.h"
#include "ui/core/tests/core_fixture.h"

namespace ktr {
namespace {

using test::CoreFixture;
using test::kPrinter;

constexpr char16_t kDocument[] = u"Shipping labels";
constexpr char16_t kDataType[] = u"NT EMF 1.008";

// A shared printer of a print server with two ports, its driver folder
// holding stand-ins of the monitor and its libraries.
class DocumentEvents : public CoreFixture {
protected:
    // Ports and environment are set before CoreFixture::SetUp, so they are ready when
    // ConfigurePrinter reads the port names and when a monitor is started.
    void SetUp() override {
        ports_ = {(store_.folder() / "a.prn").u16string(), (store_.folder() / "b.prn").u16string()};
        log_ = store_.folder() / "monitor.log";
        SetEnv("KTR_DRIVER_DIR", KTR_TEST_DRIVER_DIR);
        SetEnv("KTR_TEST_MONITOR_LOG", log_.c_str());
        CoreFixture::SetUp();
        for (const auto& p : ports_) {
            slots_.push_back(port::CreateMailslot(MonitorMailslotName(kPrinter, p), 0));
            ASSERT_NE(slots_.back(), nullptr) << port::LastError();
        }
    }
    void TearDown() override {
        for (auto slot : slots_) port::CloseMailslot(slot);
        CoreFixture::TearDown();
        unsetenv("KTR_DRIVER_DIR");
        unsetenv("KTR_TEST_MONITOR_LOG");
    }
    void ConfigurePrinter(port::NewPrinter& p) override {
        p.serverName = server_;
        p.shareName = share_;
        // The blank after the comma has to be trimmed off again, or the second port would not
        // match the mailslot opened for it.
        p.portName = ports_[0] + u", " + ports_[1];
    }
    static void SetEnv(const char* name, const char* value) { setenv(name, value, 1); }

    // Starts a document whose job carries `dm`; returns the job id.
    std::uint32_t StartJob(const DevMode& dm) {
        port::EndDocument(printer_); // one document at a time on a handle
        const std::uint32_t id = port::StartDocument(printer_, kDocument, kDataType);
        EXPECT_NE(id, 0u) << port::LastError();
        port::JobInfo job;
        EXPECT_TRUE(port::GetJob(printer_, id, job));
        // The event is given only the job id, so the device mode has to travel in the job record.
        job.devMode.assign(BytesOf(dm).begin(), BytesOf(dm).end());
        EXPECT_TRUE(port::SetJob(printer_, job)) << port::LastError();
        return id;
    }

    // The tests tell three results apart: 1, 0 and -1, the last one seen when the form's file or
    // folder is missing.
    int StartDocPost(std::uint32_t jobId) {
        return DocumentEvent(printer_, nullptr, DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId, 0, nullptr);
    }

    // The message waiting on a port's mailslot, read as the monitor reads it.
    std::optional<std::vector<std::uint8_t>> Mail(std::size_t port, std::uint32_t waitMs = 2000) {
        std::vector<std::uint8_t> message;
        if (port::ReadMailslotMessage(slots_[port], message, waitMs) != port::MailslotRead::Message)
            return std::nullopt;
        return message;
    }

    // The monitor starts so far, sorted (the monitors run as processes of
    // their own, so their log lines come in any order); waits until
    // `expected` have come or a few seconds passed.
    std::vector<std::string> Starts(std::size_t expected) {
        std::vector<std::string> lines;
        // At most 100 rounds of 50 ms, about five seconds. Each round reads the log from its
        // beginning, hence the clear; a log that does not exist yet simply gives no lines.
        for (int i = 0; i < 100; ++i) {
            lines.clear();
            std::ifstream in(log_);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // Written out instead of built with MonitorArgument, so the comparison also checks that
    // function and the mode text.
    std::string Argument(std::size_t port) { return "Label;" + ToUtf8(ports_[port]) + ";lmex;"; }

    // Derived fixtures clear the server or the share name before calling SetUp, which makes the
    // printer local or unshared.
    std::u16string server_ = u"printserver";
    std::u16string share_ = u"labels";
    std::vector<std::u16string> ports_;
    std::filesystem::path log_;
    std::vector<port::MailslotHandle> slots_;
};

// The notice laid out by hand, independent of EncodeMonitorMessage. The kind is at 16, the job id
// at 17 with its low byte first (id 258 gives 2, 1, 0, 0), the document name at 21, the data type
// at 85 and the flag at 117. That leaves 64 bytes for the document name and 32 for the data type;
// unused bytes stay zero.
std::array<std::uint8_t, 125> Expected(std::uint8_t kind, std::uint32_t jobId, const std::string& document,
                                       const std::string& dataType, std::uint32_t flag) {
    std::array<std::uint8_t, 125> e{};
    e[0] = 125;
    e[12] = 105;
    e[16] = kind;
    for (int i = 0; i < 4; ++i) e[17 + i] = static_cast<std::uint8_t>(jobId >> (8 * i));
    std::copy(document.begin(), document.end(), e.begin() + 21);
    std::copy(dataType.begin(), dataType.end(), e.begin() + 85);
    e[117] = static_cast<std::uint8_t>(flag);
    return e;
}

TEST_F(DocumentEvents, JobStartStartsAMonitorPerPortAndMailsEach) {
    const std::uint32_t id = StartJob(Default());
    ASSERT_EQ(StartDocPost(id), 1) << port::LastError();
    const auto starts = Starts(2);
    // Both ports lie in one folder, so sorting puts a.prn before b.prn whichever monitor wrote
    // first.
    EXPECT_EQ(starts, (std::vector<std::string>{Argument(0), Argument(1)}));
    const auto expected = Expected(0, id, "Shipping labels", "NT EMF 1.008", 0);
    for (std::size_t p = 0; p < 2; ++p) {
        const auto mail = Mail(p);
        ASSERT_TRUE(mail) << p;
        ASSERT_EQ(mail->size(), 125u);
        EXPECT_TRUE(std::equal(mail->begin(), mail->end(), expected.begin())) << p;
    }
}

TEST_F(DocumentEvents, StoredFormJobKindSendsTheFormNotice) {
    DevMode dm = Default();
    dm.formJobKind = 3;
    const std::uint32_t id = StartJob(dm);
    // The result is 0 although a notice is mailed: kind 2, with no job id and no names.
    EXPECT_EQ(StartDocPost(id), 0);
    const auto mail = Mail(0);
    ASSERT_TRUE(mail);
    const auto expected = Expected(2, 0, "", "", 0);
    EXPECT_TRUE(std::equal(mail->begin(), mail->end(), expected.begin()));
}

TEST_F(DocumentEvents, PrintingOverAStoredFormRaisesTheFlag) {
    const auto form = store_.folder() / "label.ofe";
    std::ofstream(form) << "form";
    DevMode dm = Default();
    // The top bit switches the form function on and the low digit picks what it does: 2 prints
    // over an existing form file, 1 registers a new one.
    dm.formMode = 0x80000002;
    SetFieldText(dm.formPath, form.u16string());
    const std::uint32_t id = StartJob(dm);
    ASSERT_EQ(StartDocPost(id), 1);
    EXPECT_EQ(StoredFormFlag(), 1u);
    // This also empties port 0, so the next notice read there is the one from the device context's
    // end.
    EXPECT_EQ((*Mail(0))[117], 1);

    // The device context's end carries the flag as well.
    ASSERT_TRUE(Mail(1));
    // This event gets no job id, so the flag it sends must have been kept since the job start.
    EXPECT_EQ(DocumentEvent(printer_, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr), 1);
    const auto expected = Expected(1, 0, "", "", 1);
    const auto mail = Mail(0);
    ASSERT_TRUE(mail);
    EXPECT_TRUE(std::equal(mail->begin(), mail->end(), expected.begin()));

    // A job without a stored form clears it.
    ASSERT_EQ(StartDocPost(StartJob(Default())), 1);
    EXPECT_EQ(StoredFormFlag(), 0u);
}

TEST_F(DocumentEvents, PrintingOverAKind3FormClearsTheFlagAndSendsNothing) {
    const auto form = store_.folder() / "label.ofe";
    std::ofstream(form) << "form";
    DevMode dm = Default();
    dm.formMode = 0x80000002;
    SetFieldText(dm.formPath, form.u16string());
    // A first job with mode 2 raises the flag, so that the later 0 shows a real change.
    ASSERT_EQ(StartDocPost(StartJob(dm)), 1);
    ASSERT_EQ(StoredFormFlag(), 1u);
    ASSERT_TRUE(Mail(0));
    ASSERT_TRUE(Mail(1));

    dm.formMode = 0x80000003;
    EXPECT_EQ(StartDocPost(StartJob(dm)), 0);
    EXPECT_EQ(StoredFormFlag(), 0u);
    // The log is never emptied within a test: two starts come from the first job and two from this
    // one.
    EXPECT_EQ(Starts(4).size(), 4u) << "the monitor is started for both ports";
    EXPECT_FALSE(Mail(0, 200));
    EXPECT_FALSE(Mail(1, 200));
}

TEST_F(DocumentEvents, AFailedMailslotSendFailsOnlyTheJobStartEvent) {
    // Nobody listens on the first port's mailslot.
    port::CloseMailslot(slots_[0]);
    // Erased so that TearDown does not close the handle a second time.
    slots_.erase(slots_.begin());
    EXPECT_EQ(StartDocPost(StartJob(Default())), 0);
    // Both monitors are started even though the notice to the first port cannot be delivered.
    EXPECT_EQ(Starts(2).size(), 2u);
    EXPECT_EQ(DocumentEvent(printer_, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr), 1);
}

TEST_F(DocumentEvents, MissingFormFileFailsTheDocument) {
    DevMode dm = Default();
    dm.formMode = 0x80000002;
    SetFieldText(dm.formPath, (store_.folder() / "missing.ofe").u16string());
    // Mode 2 needs the form file to exist already.
    EXPECT_EQ(StartDocPost(StartJob(dm)), -1);
    dm.formMode = 0x80000001; // registering into a folder that is not there
    SetFieldText(dm.formPath, (store_.folder() / "no folder" / "new.ofe").u16string());
    EXPECT_EQ(StartDocPost(StartJob(dm)), -1);
    dm.formMode = 0x00000001; // the function is off: the path does not matter
    EXPECT_EQ(StartDocPost(StartJob(dm)), 1);
}

TEST_F(DocumentEvents, RegistrationStartsNothingAndSendsNothing) {
    DevMode dm = Default();
    dm.formMode = 0x80000001;
    SetFieldText(dm.formPath, (store_.folder() / "new.ofe").u16string());
    // The new form's file need not exist, only its folder, and the event still succeeds.
    EXPECT_EQ(StartDocPost(StartJob(dm)), 1);
    EXPECT_FALSE(Mail(0, 200));
    EXPECT_TRUE(Starts(0).empty());
}

TEST_F(DocumentEvents, ChecksThatStopBeforeTheMonitor) {
    const std::uint32_t id = StartJob(Default());
    // Start flag 1: not started, not mailed.
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWSTMONSTARTFLAG, 1));
    // One job serves every check here, since each call is turned away before a monitor is started.
    EXPECT_EQ(StartDocPost(id), 0);
    ASSERT_TRUE(settings().Delete(pd::APUI_DWSTMONSTARTFLAG));
    // A missing start flag stops the event just as 1 does.
    EXPECT_EQ(StartDocPost(id), 0);
    // Back to 0, so that the next refusal comes from the driver folder and not from the flag.
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWSTMONSTARTFLAG, 0));
    // A driver folder without the monitor's libraries.
    setenv("KTR_DRIVER_DIR", store_.folder().c_str(), 1);
    EXPECT_EQ(StartDocPost(id), 0);
    EXPECT_FALSE(Mail(0, 200));
    EXPECT_TRUE(Starts(0).empty());
    // No job id.
    EXPECT_EQ(DocumentEvent(printer_, nullptr, DOCUMENTEVENT_STARTDOCPOST, 2, &id, 0, nullptr), 0);
    // Events that are not handled succeed.
    for (int event : {1, 5, 8, 12}) EXPECT_EQ(DocumentEvent(printer_, nullptr, event, 0, nullptr, 0, nullptr), 1);
}

class LocalDocumentEvents : public DocumentEvents {
protected:
    void SetUp() override {
        server_.clear();
        DocumentEvents::SetUp();
    }
};

TEST_F(LocalDocumentEvents, ALocalPrinterHasNoMonitor) {
    // Without a server name both events return 0, while a missing share name gives 1 at the job
    // start.
    EXPECT_EQ(StartDocPost(StartJob(Default())), 0);
    EXPECT_EQ(DocumentEvent(printer_, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr), 0);
    EXPECT_FALSE(Mail(0, 200));
}

class UnsharedDocumentEvents : public DocumentEvents {
protected:
    void SetUp() override {
        share_.clear();
        DocumentEvents::SetUp();
    }
};

TEST_F(UnsharedDocumentEvents, AnUnsharedPrinterSucceedsWithoutAMonitor) {
    EXPECT_EQ(StartDocPost(StartJob(Default())), 1);
    EXPECT_FALSE(Mail(0, 200));
    EXPECT_TRUE(Starts(0).empty());
}

TEST(MonitorArgument, NamesThatWouldSplitTheArgumentAreRefused) {
    EXPECT_EQ(MonitorArgument(u"Label", u"LPT1:", "lmex"), "Label;LPT1:;lmex;");
    EXPECT_EQ(MonitorArgument(u"Label \"x\" & y", u"p", "lmex"), std::nullopt);
    // The monitor splits its line from the right: a printer name may hold
    // ";", a port name may not.
    EXPECT_EQ(MonitorArgument(u"La;bel", u"p", "lmex"), "La;bel;p;lmex;");
    EXPECT_EQ(MonitorArgument(u"Label", u"p;q", "lmex"), std::nullopt);
    EXPECT_EQ(MonitorArgument(u"Label", u"p\nq", "lmex"), std::nullopt);
    EXPECT_EQ(MonitorArgument(u"Label", u"", "lmex"), std::nullopt);
    // The accented letter becomes two UTF-8 bytes, and "$(id)" passes through unchanged as plain
    // text.
    EXPECT_EQ(MonitorArgument(u"Étiquettes $(id)", u"p", "lmex"), "\xC3\x89tiquettes $(id);p;lmex;");
}

TEST(MonitorMailslot, NameJoinsPrinterAndPort) {
    EXPECT_EQ(MonitorMailslotName(u"Label", u"USB001"), u"\\\\.\\mailslot\\Label\\lmtosm\\USB001");
    // Blanks, an empty item and a trailing comma must not produce ports of their own.
    EXPECT_EQ(SplitPortList(u" a.prn, ,b.prn ,"), (std::vector<std::u16string>{u"a.prn", u"b.prn"}));
}

} // namespace
} // namespace ktr
