/*
 * Shows one hut-pack notice, for a mappack or a modpack as its Kind says, with the pack's address
 * in a selectable label and a Close button. Its visibility and address follow the HutPanels state:
 * refresh() runs once at construction and again on every changed signal. Close asks HutPanels to
 * hide the area instead of hiding the widget itself.
 */
#include "lobby/ui/HutPackPanel.h"

#include "core/HutPanels.h"
#include "core/util/CodePage.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HutPackPanel::HutPackPanel(Kind kind, HutPanels &panels, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_panels(panels)
{
    const bool map = kind == Kind::Mappack;
    setObjectName(map ? QStringLiteral("PBMapDL") : QStringLiteral("PBModDL"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    caption = new QLabel(map ? tr("The hut's mappack is not installed.") : tr("The hut's modpack is not installed."),
                         this);
    caption->setTextFormat(Qt::PlainText);
    url = new QLabel(this);
    url->setObjectName(map ? QStringLiteral("lblMappackURL") : QStringLiteral("lblmodpackurl"));
    // Plain text keeps any markup in the address from being rendered.
    url->setTextFormat(Qt::PlainText);
    url->setTextInteractionFlags(Qt::TextSelectableByMouse);
    url->setWordWrap(true);
    auto *close = new QPushButton(tr("Close"), this);
    layout->addWidget(caption);
    layout->addWidget(url);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, [this] {
        // The panel hides itself only through the changed signal that HutPanels emits.
        m_panels.hidePackArea(m_kind == Kind::Mappack);
    });
    connect(&panels, &HutPanels::changed, this, &HutPackPanel::refresh);
    refresh();
}

void HutPackPanel::refresh()
{
    const HutPanels::State &s = m_panels.state();
    const bool map = m_kind == Kind::Mappack;
    // The address label has its own flag, so the panel can be shown while the address stays
    // hidden.
    setVisible(map ? s.PBMapDLVisible : s.PBModDLVisible);
    url->setText(CodePage::toUnicode(map ? s.lblMappackURL : s.lblmodpackurl));
    url->setVisible(map ? s.lblMappackURLVisible : s.lblmodpackurlVisible);
}
