#ifndef VANDREL2_VALUECHANGER_H
#define VANDREL2_VALUECHANGER_H

#include <QWidget>

#include "ui_valueChanger.h"

// A small window with a slider (0..1000) and a numeric display; the slider
// position is turned into a float and announced on every change.
class CQValueChanger : public QWidget, public Ui::QValueChanger
{
    Q_OBJECT

public:
    CQValueChanger(float min, float max);
    ~CQValueChanger() override;

    // (max - min) x slider position x 0.001; min is not added.
    float GetValue();
    void SetMax(float max);
    void SetMin(float min);

signals:
    void ValueChanged(float value);

public slots:
    void ChangeValue();

private:
    float maxValue;
    float minValue;
};

#endif
