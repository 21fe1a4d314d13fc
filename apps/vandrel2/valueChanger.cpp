/*
 * Scales a slider position by a value range and emits the result on each slider change.
 */
#include "valueChanger.h"

CQValueChanger::CQValueChanger(float min, float max) : QWidget(nullptr)
{
    setupUi(this);
    setWindowTitle(tr("Value Changer"));
    minValue = min;
    maxValue = max;
    connect(horizontalSlider, SIGNAL(valueChanged(int)), this, SLOT(ChangeValue()));
}

CQValueChanger::~CQValueChanger() = default;

// With bounds 0 and 1, position 150 gives 0.15.
float CQValueChanger::GetValue()
{
    const float span = maxValue - minValue;
    const float position = static_cast<float>(horizontalSlider->value());
    return static_cast<float>(static_cast<double>(span * position) * 0.001);
}

void CQValueChanger::SetMax(float max)
{
    // Emits nothing; the new bound counts from the next GetValue.
    maxValue = max;
}

void CQValueChanger::SetMin(float min)
{
    minValue = min;
}

void CQValueChanger::ChangeValue()
{
    emit ValueChanged(GetValue());
}
