// The edit for decimal numbers with a spin button: clamps to its limits unless they
// are equal, reads "," as "." (the other separator as the process-wide one) and
// refuses a second separator.
#pragma once

#include <QDoubleSpinBox>

class TQorNumEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TQorNumEdit(QWidget* Parent = nullptr);

    double MinValue() const { return FMinValue; }
    void SetMinValue(double Value);
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double Value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value; }
    int Precision() const { return FPrecision; }
    // Rewrites the text with the new number of decimals.
    void SetPrecision(int Value);
    // False: the text cannot be typed in, pasted or cut; the spin button still steps.
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool Value);

    // The text under the process-wide settings; text that is no number reads as MinValue.
    double Value() const;
    // Clamped (unless MinValue equals MaxValue) and written with Precision decimals.
    void SetValue(double Value);
    void RecheckValue();
    QString Text() const;
    void SetText(const QString& Text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    virtual bool IsValidChar(QChar Key) const;
    virtual void UpClick();
    virtual void DownClick();

    void keyPressEvent(QKeyEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void stepBy(int Steps) override;
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& Input, int& Pos) const override;
    void fixup(QString& Input) const override;
    QString textFromValue(double Value) const override;
    double valueFromText(const QString& Text) const override;

private:
    bool Limited() const { return FMinValue != FMaxValue; }
    double Clamped(double Value) const;
    void ApplyRange();
    void ApplyEditorState();
    int WidthCorrection() const;

    double FMinValue = 0;
    double FMaxValue = 0;
    int FIncrement = 1;
    bool FEditorEnabled = true;
    int FPrecision = 2;
};
