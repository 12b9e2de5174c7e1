// The toolkit's base window: the stream reader, writer and comparer of itself
// and its controls, its own property table, the lists of its controls, and its
// scaling to the screen.
//
//   auto* f = new TWForm(nullptr);           // a window without a resource
//   f->LoadProps(kDesign, sizeof kDesign - 1);
//   f->MashtForm(mshLoad);                   // scaled when the screen differs
//
// Property numbers (stream and script registration "TWFORM"): 3 AlignWithMargins,
// 4 Left, 5 Top, 20 AutoSize, 23 BorderStyle, 25 Caption (read only, never
// saved), 26 ClientHeight, 27 ClientWidth, 28 Color, 40 Font, 41 FormStyle,
// 54 Position, 65 WidthScreen, 66 HeightScreen, 67 NoMashtab, 68 AsMainForm,
// 69 ShowMinimizedPanel, 70 DFM, 71 ZClientWidth, 72 ZClientHeight. The first
// client size given to the window is its design client size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/forms.h"
#include "toolkit/core/masht.h"
#include "toolkit/core/propstream.h"
#include "toolkit/core/protocol.h"
#include "toolkit/core/settsout.h"

enum TPosition : std::uint8_t {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};

class TWForm : public TForm, public IWProtocol, public TPropStream, public TSettsOut {
 public:
  explicit TWForm(TComponent* owner);
  ~TWForm() override;

  std::int32_t HandleNyr() const { return FHandleNyr; }

  // ---- property stream of the window itself
  void LoadProps(const std::uint8_t* data, std::int32_t high);
  void LoadPropsIn(TPropStream& r);

  // ---- protocol: the window's own operations
  TWOps PublishedOps() const override;
  void FixSettingsIn(TPropStream& w) override;
  void FixSettings() override;
  bool NewSettingsIn(TPropStream& r) override;
  bool NewSettings() override;
  void TransSettsLoop(TPropStream& r, TSettsOut& out) override;
  // The window's changed values one level deeper, without a block of their own.
  void TransSetts() override;
  void ForwSettsIn(const TQYAVCL* values) override;
  void RegClass(QYFRE* m, bool flag) override { RegClassQYFRE(m, flag); }
  static void RegClassQYFRE(QYFRE* m, bool flag);
  const std::vector<std::uint8_t>& Snapshot() const { return FxProps; }

  // ---- controls owned by the window, and controls whose window this is,
  // each in creation order
  void AddCtrl(IWProtocol* c) { FCtrl.push_back(c); }
  void DelCtrl(IWProtocol* c) { std::erase(FCtrl, c); }
  const std::vector<IWProtocol*>& Ctrl() const { return FCtrl; }
  void AddLCtr(IWProtocol* c);
  void DelLCtr(IWProtocol* c);
  const std::vector<IWProtocol*>& LCtr() const { return FLCtr; }
  // Every control's ForAnchors, snapshots, and the change test, in list order.
  void ForAllAnchors();
  void FixAllSettings();
  bool AnyNewSettings();

  // ---- scaling
  void MashtForm(TMashtMode mode);
  bool NeedMasht() const;
  void MashtFont(TFont& f) const { ::MashtFont(f, Fkh); }
  void MashtFontKw(TFont& f) const { ::MashtFontKw(f, Fkw); }
  void MashtFontMin(TFont& f) const { ::MashtFontMin(f, Fkh); }
  void MashtFontText(TFont& f, std::string_view text) { ::MashtFontText(f, text, Canvas(), Fkw, Fkh); }
  int TextWidthF(std::string_view text, const TFont& f) { return TextWidthOn(Canvas(), text, f); }
  virtual void MashtSys() {}
  virtual void AfterMasht() {}

  // ---- message boxes owned by the window (message first, caption second)
  void MassInformX(const std::string& message, const std::string& caption);
  void MassWarningX(const std::string& message, const std::string& caption);
  void MassErrorX(const std::string& message, const std::string& caption);
  // Yes and No; true for Yes.
  bool MassOKX(const std::string& message, const std::string& caption);
  // Lets the pending messages run, so that a long loop keeps the window alive.
  void EstafetaX();

  // ---- properties
  bool AlignWithMargins() const { return FAlignWithMargins; }
  void SetAlignWithMargins(bool v) { FAlignWithMargins = v; }
  void SetClientWidth(int v);
  void SetClientHeight(int v);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition p) { FPosition = p; }
  bool AsMainForm() const { return FAsMainForm; }
  void SetAsMainForm(bool v);

  std::int32_t FWidthScreen = 0, FHeightScreen = 0;
  std::int32_t FZClientWidth = -1, FZClientHeight = -1;
  double Fkw = 1.0, Fkh = 1.0;
  std::int32_t FQMasht = 0;
  std::int32_t FWidthDisp = 0, FHeightDisp = 0;
  TMshProp FMPrp;
  std::int32_t FXClientWidth = 0, FXClientHeight = 0;
  bool FyMasht = false;
  bool FNoMashtab = false;
  std::string FShowMinimizedPanel;
  std::string FDFM;
  bool FNewInSetts = false;

 private:
  std::vector<std::uint8_t> FxProps;
  std::vector<IWProtocol*> FCtrl;
  std::vector<IWProtocol*> FLCtr;
  std::int32_t FHandleNyr = 0;
  bool FAsMainForm = false;
  bool FAlignWithMargins = false;
  TPosition FPosition = poDesigned;
};

// The first window whose AsMainForm was set; null until then and once it goes.
extern TWForm* ToolkitMainForm;
