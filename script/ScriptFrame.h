#pragma once

#include <QString>

// The fixed frame of every commission script: the host's head (variables, GetCurrency, SetCurrency and
// the reading of the host's records) and the foot that hands the two results back. The builder writes
// them byte for byte and the reader knows them.
namespace ScriptFrame {

// The fixed head, each line ended by CR LF.
const QString& head();
// The fixed foot, each line ended by CR LF.
const QString& foot();

} // namespace ScriptFrame
