#pragma once

#include "app/ScriptGenerator.h"

#include <functional>
#include <QChar>
#include <QHash>
#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TMavoAppInfo;

// The builder window: categories and tier rules on two pages, and the button that writes the script.
// A thin view: rule lines and the script come from RuleLines and ScriptGenerator.
class TQuandelForm : public QWidget {
    Q_OBJECT
public:
    explicit TQuandelForm(QWidget* parent = nullptr);
    ~TQuandelForm() override;

    // Controls, named as the operator's manual and the tests know them.
    QTabWidget* pgcMian;
    QWidget* TabSheet1;
    QWidget* ts1;
    QPushButton* btnSave;

    QLabel* lbl1;
    QComboBox* cbbType;
    QLabel* lbl3;
    QLineEdit* edtGoodsIF;
    QPushButton* btnAddGoodsIF;
    QListWidget* lstGoodsList;
    QLabel* Label2;
    QComboBox* cbbTypeCal;
    QLabel* Label3;
    QLineEdit* edtGoodsCal;
    QPushButton* btnAddGoodsCal;
    QListWidget* lstGoodsListCal;
    QLabel* Label1;
    QComboBox* cbbSymbol1;
    QLineEdit* edtIFNum1;
    QComboBox* cbbSymbol2;
    QLineEdit* edtIFNum2;
    QLabel* lbl2;
    QLineEdit* edtRuleMoney;
    QPushButton* btnAddRule;
    QLabel* Label4;
    QListWidget* lstRules;

    QGroupBox* grp1;
    QCheckBox* chkModelType;
    QLabel* Label6;
    QComboBox* cbbCardSymbol1;
    QLineEdit* edtCardSale1;
    QComboBox* cbbCardSymbol2;
    QLineEdit* edtCardSale2;
    QLabel* Label5;
    QLineEdit* edtRebate;
    QPushButton* btnAddCardSaleRule;
    QLabel* Label7;
    QListWidget* lstCardSaleRule;

    // The shared library's settings component; created and freed with the window, unused by the builder.
    TMavoAppInfo* MavoAppInfo1;

    // The last script written.
    const QString& mmoJT() const { return m_mmoJT; }
    // The script generator, with the type variables of the last generation.
    const ScriptGenerator& generator() const { return m_generator; }
    // Controls that Enter moves through, in the window's tab order.
    const QList<QWidget*>& tabOrder() const { return m_tabOrder; }

    // Event handlers. Key handlers act on Enter ("\r") and leave every other key alone.
    void FormKeyPress(QChar& Key);
    void edtGoodsIFKeyPress(QChar& Key);
    void btnAddGoodsIFClick();
    void lstGoodsListDblClick();
    void edtGoodsCalKeyPress(QChar& Key);
    void btnAddGoodsCalClick();
    void lstGoodsListCalDblClick();
    void edtIFNum1KeyPress(QChar& Key);
    void edtRuleMoneyKeyPress(QChar& Key);
    void btnAddRuleClick();
    void lstRulesDblClick();
    void edtCardSale1KeyPress(QChar& Key);
    void edtRebateKeyPress(QChar& Key);
    void btnAddCardSaleRuleClick();
    void lstCardSaleRuleDblClick();
    // Writes "阶梯.txt" beside the executable and confirms; throws platform::Error when it can't.
    void btnSaveClick();

    // The window's inputs to the generator, as the controls hold them now.
    ScriptInputs scriptInputs() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createFirstPage();
    void createSecondPage();
    void connectHandlers();
    QWidget* controlOf(QWidget* w) const;

    ScriptGenerator m_generator;
    QString m_mmoJT;
    QList<QWidget*> m_tabOrder;
    QHash<QWidget*, std::function<void(QChar&)>> m_keyHandlers;
    bool m_shown = false;
};
