// For the class library's tests: a fixture with its own application and
// scratch folder, a form to put a control on, the one Qt widget of a kind,
// and a grab of a window as pixels.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <string>

#include "testing/foundation/testdir.h"
#include "platform/vcl/forms.h"

// The test rig of the class library: a scratch folder and a screen of a set size.
class VclTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    new TApplication();
  }
  void TearDown() override {
    delete Application;
    if (!platform_.empty()) setenv("QT_QPA_PLATFORM", platform_.c_str(), 1);
    ScratchTest::TearDown();
  }

  // The application made anew on an offscreen screen of width x height at 96
  // dpi, for the rest of the test; the next test has the usual screen.
  void UseScreen(int width, int height) {
    delete Application;
    if (platform_.empty()) {
      const char* was = std::getenv("QT_QPA_PLATFORM");
      platform_ = was ? was : "offscreen";
    }
    const std::string config = P("screen.json");
    Spit(config, R"({"screens":[{"name":"S","x":0,"y":0,"width":)" + std::to_string(width) + R"(,"height":)" +
                     std::to_string(height) + R"(,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    new TApplication();
  }

  // Puts a new control on form at 10, 10 (w x h when given) and shows the
  // form with a client area of 300 x 200.
  template <class C>
  C* OnForm(TForm& form, int w = 0, int h = 0) {
    auto* c = new C(&form);
    c->SetParent(&form);
    c->SetBounds(10, 10, w ? w : c->Width(), h ? h : c->Height());
    form.SetClientWidth(300);
    form.SetClientHeight(200);
    form.Show();
    return c;
  }

  // The window as it paints now.
  QImage Grab(TWinControl& w) {
    const std::string png = P("grab.png");
    EXPECT_TRUE(GrabToPng(w.Handle(), png));
    return QImage(QString::fromStdString(png));
  }

  // The one Qt widget of a kind that the test made.
  template <class Q>
  static Q* TheOne() {
    Q* found = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* q = qobject_cast<Q*>(w)) {
        EXPECT_EQ(found, nullptr);
        found = q;
      }
    return found;
  }

 private:
  std::string platform_;  // the platform before UseScreen, to put back
};
