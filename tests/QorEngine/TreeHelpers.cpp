/*
 * Turns parse results into strings that tests can compare, and supplies model texts to parse.
 * Shape and StatementsShape suit small expectations written by hand, while CompareTrees checks two
 * whole node lists and reports the first difference. Trees belong to the parser that made them, so
 * what leaves StatementsShape is text and never a node.
 */
#include "TreeHelpers.h"

namespace treetest {

QString Shape(const TSourceTreeNode* node)
{
    if (!node)
        return QStringLiteral("<none>");
    if (node->Count() == 0)
        return node->Text();
    QStringList parts;
    for (int i = 0; i < node->Count(); ++i)
        parts << Shape(node->GetItem(i));
    // A node "+" with the leaves a and b becomes "+(a,b)"; a parent of that node wraps the result
    // again.
    return node->Text() + u'(' + parts.join(u',') + u')';
}

bool ParseText(TQorParser& parser, const QString& text)
{
    parser.SetSourceText(text);
    return parser.Parse();
}

QString StatementsShape(const QString& statements, QStringList* errors)
{
    TQorParser parser;
    // The statements land in the body of node n, where x, y, a, b, c and d are declared, so a test
    // can use these names freely.
    ParseText(parser, QStringLiteral("model m; graph g; begin node n; var x, y, a, b, c, d; begin ") +
                          statements + QStringLiteral(" end; end."));
    // Copied out before the local parser goes away; the shape is still returned when there are
    // errors, so a caller who cares must pass the list.
    if (errors)
        *errors = parser.Errors();
    const TSourceTreeNode* node = FindNodeBySequence(parser.ParseNodeList()->RootNode(), {snNode});
    // The statement list is the third child of the node, hence index 2.
    return node ? Shape(node->GetItem(2)) : QStringLiteral("<no node>");
}

QString CompareTrees(const TSourceTreeNodes& a, const TSourceTreeNodes& b)
{
    // Equal counts make every index below valid in both lists.
    if (a.Count() != b.Count())
        return QStringLiteral("node count %1 against %2").arg(a.Count()).arg(b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        const TSourceTreeNode* x = a.GetItem(i);
        const TSourceTreeNode* y = b.GetItem(i);
        // Position -1 stands for no parent. In a pre-order list the parent positions fix the
        // structure: for a, b, c with c under b the parent of c is 0+1 = 1, with c under a it is
        // 0, although kinds and texts are the same.
        const int px = x->Parent() ? x->Parent()->Index() : -1;
        const int py = y->Parent() ? y->Parent()->Index() : -1;
        if (x->NodeType() != y->NodeType() || x->Text() != y->Text() || px != py)
            return QStringLiteral("node %1: %2 '%3' under %4 against %5 '%6' under %7")
                .arg(i)
                .arg(SourceTreeNodeTypeName(x->NodeType()), x->Text())
                .arg(px)
                .arg(SourceTreeNodeTypeName(y->NodeType()), y->Text())
                .arg(py);
    }
    return {};
}

QStringList Corpus()
{
    // Raw strings pass line breaks and quotes to the parser unchanged, which matters for the
    // doubled quote in 'it''s ok' and for the literal that runs over a line end. Reindenting that
    // second line would change the literal's value.
    return {
        // Every statement kind, declarations of both forms, nested blocks.
        QStringLiteral(R"(model Vergunning;
{ the main graph asks and decides }
graph Aanvraag;
begin
  node Start;
  var naam, leeftijd, uitkomst;
  dataset regels: Regel;
  begin
    ask naam;
    interface leeftijd;
    uitkomst := leeftijd >= 18;
    if uitkomst = 1 then goto Besluit else begin call Regel; call Regel[leeftijd div 10]; callnext Regel end;
    regels[0].r.bedrag := 12.5;
    lock;
    runto Besluit;
    toon(^naam, naam, 'it''s ok');
    herbereken;
    begin
      uitkomst := not uitkomst;
      begin end
    end
  end;
  node Besluit;
  begin
    repeat
      leeftijd := leeftijd - 1;
      if leeftijd mod 2 = 0 then uitkomst := uitkomst + 1
    until (leeftijd < 10) or (uitkomst > 3);
    if uitkomst <> 0 then
    begin
      uitkomst := -uitkomst * (2 + leeftijd) / 3
    end
    else
      uitkomst := nil
  end;
end.
graph Regel;
begin
  node r;
  var bedrag, omschrijving;
  begin
    omschrijving := 'regel ' + bedrag;
    interface bedrag
  end;
end.
)"),
        // Expressions of every operator and nesting of ifs and loops.
        QStringLiteral(R"(model Rekenen;
graph Som;
begin
  node Eerste;
  begin
    x := a + b - c or d;
    x := a * b / c div d mod e and f;
    x := (a + b) * (c - (d + e));
    x := - - a + +b;
    x := f(g(1, 2), h(), ^p);
    x := d[1].n.v + d[i + 1];
    x := 'line one
line two';
    if a < b then if b <= c then x := 1 else x := 2 else if c > d then x := 3;
    if a >= b then begin end else begin x := 4; end;
    repeat repeat x := x + 1 until x > 2 until x >= 10
  end;
  node Tweede;
  dataset lijst: Som;
  begin
  end;
end.
)"),
        // Empty statements and empty then- and else-parts keep their shapes.
        QStringLiteral(R"(model Leeg;
graph Een;
begin
  node A;
  begin
    ; x := 1;;
    if x then;
    if x then else y := 2;
    if x then y := 3 else;
    repeat until x
  end;
end.
)"),
    };
}

} // namespace treetest
