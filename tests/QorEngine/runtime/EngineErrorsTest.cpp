// The numbered errors: texts with their arguments, codes shared by two texts.
#include "QorEngine/runtime/uEngineErrors.h"

#include <gtest/gtest.h>

// The calls cover three outcomes: a message with its arguments filled in, the plain text of an
// error, and an exception carrying both message and code.
TEST(EngineErrors, FormatsTheTableTexts)
{
    EXPECT_EQ(EngineErrorMessage(TEngineError::e1020IndexOutOfBounds, 5, "datalijst"),
              "Error 1020; De gevraagde index 5 van de lijst datalijst valt buiten de grenzen");
    // Arguments land in the order of the text, so 0, 2, 1 reads as 0<2<1.
    EXPECT_EQ(EngineErrorMessage(TEngineError::e1041EnumerationIndex, 0, 2, 1),
              "Error 1041; TEnumeration.GetValue: index valt buiten de minimale en maximale waarde 0<2<1");
    EXPECT_EQ(EngineErrorMessage(TEngineError::e1017PathListEmpty),
              "Error 1017; interne fout; padlijst is leeg.");
    // The -1 belongs to the text itself, since no argument is passed.
    EXPECT_EQ(EngineErrorText(TEngineError::e1027DataIndex), "Error 1027: dataindex -1");
    EXPECT_EQ(EngineErrorCode(TEngineError::e1021UnknownMethod), 1021);
    EXPECT_EQ(EngineErrorCode(TEngineError::e2008StoppedWithoutInterfaces), 2008);
    try {
        RaiseEngineError(TEngineError::e1042NodeNotFound, 17);
        // Reached only if RaiseEngineError returns, which would otherwise pass unnoticed.
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_EQ(e.Message(), "Error 1042; Kan geen geldige node met sourceindex 17 niet vinden");
        EXPECT_EQ(e.Code(), 1042);
    }
}
