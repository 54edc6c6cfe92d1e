// The tray icon follows the link state that the archiver reports from the
// port's event thread, handed over without ever blocking that thread.
#include "ArchMain_form.h"
#include "app_fixture.h"
#include "link_client.h"
#include "session.h"
#include "sim_transport.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <future>
#include <thread>

TEST(TrayIcon, TurnsYellowThenGreenAsThePrinterTalksOverARealPort) {
    AppFixture fx;
    auto line = SimTransport::OpenPty();
    fx.Store([&](TQor_Params& p) { p.fComPort = line->PeerPath(); });
    auto form = fx.MakeForm();
    ASSERT_TRUE(form->Archiver()->PortConnected());
    EXPECT_EQ(form->TrayIconIndex(), 0);
    QSignalSpy changes(form.get(), &TfrmMain::trayIconIndexChanged);

    LinkOptions linkOptions;
    linkOptions.ReplyTimeout = std::chrono::milliseconds(1500);
    LinkClient link(*line, linkOptions);
    SessionOptions session;
    session.Reports = 1;
    session.RootReport = false;
    session.Label = false;
    session.Verify = false;
    session.DiskKey = false;
    auto printer = std::async(std::launch::async, [&] { RunSession(link, session); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->TrayIconIndex() == 2; }, 20000));
    printer.get();

    QList<int> seen;
    for (const auto& c : changes)
        seen << c.at(0).toInt();
    ASSERT_TRUE(seen.contains(1));
    EXPECT_LT(seen.indexOf(1), seen.indexOf(2)) << "yellow at command 1, green at the first block";
}

TEST(TrayIcon, EventsFromAnotherThreadNeverWaitForTheWindowsThread) {
    AppFixture fx;
    auto form = fx.MakeForm();
    TArchiverHostEvents events = form->BindEvents({});
    // The window's thread is busy (it runs this test) while another thread
    // raises the events: each call must return without it.
    std::thread eventThread([&] {
        events.OnNewState(1);
        events.OnSpeedMark(4);
        events.OnNewState(2);
    });
    eventThread.join();
    EXPECT_EQ(form->TrayIconIndex(), 0) << "nothing happens until the window's thread runs";
    EXPECT_TRUE(form->mm_9600->isChecked());

    QCoreApplication::processEvents();
    EXPECT_EQ(form->TrayIconIndex(), 2);
    EXPECT_TRUE(form->mm_115200->isChecked());
    EXPECT_FALSE(form->mm_9600->isChecked());
}

TEST(TrayIcon, GoesGreyAfterADeviceChangeLeavesThePortClosed) {
    AppFixture fx;
    auto form = fx.MakeForm(); // no port configured: it stays closed
    form->SetTrayIconIndex(2);
    // The re-check runs on the archiver's loop thread, as a device change does.
    std::thread([&] { form->Archiver()->DeviceChanged(); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->TrayIconIndex(), 0);
}
