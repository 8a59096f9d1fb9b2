/* The grammar of the model language with the tree each reduction builds. bison turns it
   into the LALR(1) automaton of TParser; the parser stack is a fixed array, so nesting
   deeper than the stack ends in "yyparse stack overflow" and never deeper C recursion. */

%code requires {
#include "QorEngine/language/uSourceTree.h"
class TParser;
struct TQorValue {
    TSourceTreeNode* Node;
    int Sign;
};
}

%code {
#include "QorEngine/language/uQorParser.h"

// One state more than the stack may hold, so that the automaton refuses the 1025th state.
#define YYINITDEPTH (TParser::StackSize + 1)
#define YYMAXDEPTH (TParser::StackSize + 1)

static int qorlex(QORSTYPE* value, TParser* P)
{
    value->Node = nullptr;
    value->Sign = 0;
    return P->Lexer()->parse();
}

static void qorerror(TParser* P, const char* message)
{
    if (qstrcmp(message, "memory exhausted") == 0)
        P->Error(QStringLiteral("yyparse stack overflow"));
    else
        P->Error(QStringLiteral("syntax error"));
}

#define S(text) QOR_TEXT(text)
}

%define api.prefix {qor}
%define api.pure full
%define api.value.type {TQorValue}
%parse-param {TParser* P}
%lex-param {TParser* P}
%expect 1

%token tkAND 257 tkASSIGNMENT 258 tkNODE 259 tkCHARACTER_STRING 260 tkCOLON 261 tkCOMMA 262
%token tkDIGSEQ 263 tkDATASET 264 tkDIV 265 tkDOT 266 tkELSE 267 tkEND 268 tkEQUAL 269
%token tkOUTPUT 270 tkINPUT 271 tkINTERFACE 272 tkGE 273 tkJUMP 274 tkPROCEED 275 tkLOCK 276
%token tkCALL 277 tkCALLNEXT 278 tkGT 279 tkIDENTIFIER 280 tkIF 281 tkLBRAC 283 tkLE 284
%token tkLPAREN 285 tkLT 286 tkMINUS 287 tkMOD 288 tkNIL 289 tkNOT 290 tkNOTEQUAL 291 tkOR 293
%token tkPBEGIN 294 tkPLUS 296 tkGRAPH 297 tkMODEL 298 tkRBRAC 299 tkREALNUMBER 300
%token tkRPAREN 301 tkSEMICOLON 302 tkSLASH 304 tkSTAR 305 tkSTARSTAR 306 tkTHEN 307
%token tkPOINTER 308 tkVAR 309 tkWHILE 310 tkWITH 311 tkREPEAT 312 tkEXIT 313 tkUNTIL 314

%start file

%%

file
    : tkMODEL identifier tkSEMICOLON graphlist { $$.Node = P->Make(S("file"), snFile, {$2.Node, $4.Node}); }
    ;

graphlist
    : graph { $$.Node = P->Make(S("graphlist"), snGraphlist, {$1.Node}); }
    | graphlist graph { $$.Node = P->Append($1.Node, {$2.Node}); }
    ;

graph
    : graph_header tkSEMICOLON graph_body dot
      { $$.Node = P->Make(S("graph"), snGraph, {$1.Node, $3.Node, $4.Node}); }
    ;

dot
    : tkDOT { $$.Node = P->Make(S("."), sn_Dot); }
    ;

graph_header
    : tkGRAPH identifier
      {
          $$.Node = P->Make(S("graph_header"), snGraph_header, {$2.Node});
          P->AddGraphName($$.Node);
      }
    ;

graph_body
    : tkPBEGIN nodelist tkEND { $$.Node = $2.Node; }
    | tkPBEGIN tkEND
      {
          P->Error(QStringLiteral("Empty graph"));
          $$.Node = nullptr;
      }
    ;

nodelist
    : node { $$.Node = P->Make(S("nodelist"), snNodelist, {$1.Node}); }
    | nodelist node { $$.Node = P->Append($1.Node, {$2.Node}); }
    ;

/* Without declarations the node has two children: header and statements. */
node
    : node_header var block tkSEMICOLON
      {
          if ($2.Node)
              $$.Node = P->Make(S("node"), snNode, {$1.Node, $2.Node, $3.Node});
          else
              $$.Node = P->Make(S("node"), snNode, {$1.Node, $3.Node});
      }
    ;

var
    : simple_vars tkDATASET typed_var_list { $$.Node = P->Make(S("var"), snVar, {$1.Node, $3.Node}); }
    | tkDATASET typed_var_list { $$.Node = P->Make(S("var"), snVar, {$2.Node}); }
    | simple_vars { $$.Node = P->Make(S("var"), snVar, {$1.Node}); }
    | %empty { $$.Node = nullptr; }
    ;

simple_vars
    : tkVAR list tkSEMICOLON { $$.Node = $2.Node; }
    ;

typed_var_list
    : graph_typed_var { $$.Node = P->Make(S("typed_var_list"), snTyped_var_list, {$1.Node}); }
    | typed_var_list graph_typed_var { $$.Node = P->Append($1.Node, {$2.Node}); }
    ;

graph_typed_var
    : identifier tkCOLON type_denoter tkSEMICOLON
      { $$.Node = P->Make(S("graph_typed_var"), snGraph_typed_var, {$1.Node, $3.Node}); }
    ;

type_denoter
    : identifier { $$.Node = P->Make(S("type_denoter"), snType_denoter, {$1.Node}); }
    ;

node_header
    : tkNODE identifier tkSEMICOLON { $$.Node = P->Make(S("node_header"), snNode_header, {$2.Node}); }
    ;

sign
    : tkPLUS { $$.Node = nullptr; $$.Sign = 1; }
    | tkMINUS { $$.Node = nullptr; $$.Sign = -1; }
    ;

list
    : identifier { $$.Node = P->Make(S("list"), snList, {$1.Node}); }
    | list tkCOMMA identifier { $$.Node = P->Append($1.Node, {$3.Node}); }
    ;

block
    : tkPBEGIN Statements tkEND { $$.Node = $2.Node; }
    ;

/* An empty statement after a semicolon leaves nothing; an empty first statement becomes
   a childless Statements leaf holding the token that followed it. */
Statements
    : statement { $$.Node = P->Make(S("Statements"), snStatements, {$1.Node}); }
    | Statements tkSEMICOLON statement { $$.Node = P->Append($1.Node, {$3.Node}); }
    ;

statement
    : assignment_statement
    | external_procedure
    | jump_statement { $$.Node = P->Make(S("goto_statement"), snGoto_statement, {$1.Node}); }
    | interface { $$.Node = P->Make(S("IO_statement"), snIO_statement, {$1.Node}); }
    | block
    | if_statement
    | repeat_statement
    | %empty { $$.Node = nullptr; }
    ;

repeat_statement
    : tkREPEAT Statements tkUNTIL boolean_expression
      { $$.Node = P->Make(S("repeat_statement"), snRepeat_statement, {$2.Node, $4.Node}); }
    ;

if_statement
    : tkIF boolean_expression tkTHEN statement
      { $$.Node = P->Make(S("if_statement"), snIf_statement, {$2.Node, $4.Node}); }
    | tkIF boolean_expression tkTHEN statement else_statement
      { $$.Node = P->Make(S("if_statement"), snIf_statement, {$2.Node, $4.Node, $5.Node}); }
    ;

else_statement
    : tkELSE statement { $$.Node = P->Make(S("else_statement"), snElse_statement, {$2.Node}); }
    ;

assignment_statement
    : variable_access tkASSIGNMENT expression
      { $$.Node = P->Make(S("assignment_statement"), snAssignment_statement, {$1.Node, $3.Node}); }
    ;

variable_access
    : identifier { $$.Node = P->Make(S("variable_access"), snVariable_access, {$1.Node}); }
    | indexed_variable
    | field_designator
    ;

indexed_variable
    : variable_access tkLBRAC expression tkRBRAC
      { $$.Node = P->Make(S("indexed_variable"), snIndexed_variable, {$1.Node, $3.Node}); }
    ;

indexed_identifier
    : identifier tkLBRAC expression tkRBRAC
      { $$.Node = P->Make(S("indexed_identifier"), snIndexed_variable, {$1.Node, $3.Node}); }
    ;

field_designator
    : variable_access tkDOT identifier
      { $$.Node = P->Make(S("field_designator"), snField_designator, {$1.Node, $3.Node}); }
    ;

external_procedure
    : identifier arguments
      { $$.Node = P->Make(S("external_procedure"), snExternal_procedure, {$1.Node, $2.Node}); }
    | identifier
    ;

arguments
    : tkLPAREN tkRPAREN { $$.Node = P->Make(S("parameter"), snParameter); }
    | tkLPAREN parameter tkRPAREN { $$.Node = $2.Node; }
    ;

parameter
    : argument { $$.Node = P->Make(S("parameter"), snParameter, {$1.Node}); }
    | parameter tkCOMMA argument { $$.Node = P->Append($1.Node, {$3.Node}); }
    ;

argument
    : pointer
    | expression
    ;

pointer
    : tkPOINTER identifier { $$.Node = P->Make(S("pointer"), snPointer, {$2.Node}); }
    ;

jump_statement
    : tkJUMP identifier { $$.Node = P->Make(S("jump"), snJump, {$2.Node}); }
    | tkCALL identifier { $$.Node = P->Make(S("call"), snCall, {$2.Node}); }
    | tkCALLNEXT identifier { $$.Node = P->Make(S("callnext"), snCallNext, {$2.Node}); }
    | tkCALL indexed_identifier { $$.Node = P->Make(S("iterate"), snIterate, {$2.Node}); }
    | tkPROCEED identifier { $$.Node = P->Make(S("proceed"), snProceed, {$2.Node}); }
    | tkLOCK { $$.Node = P->Make(S("lock"), snLock); }
    ;

interface
    : tkINPUT identifier { $$.Node = P->Make(S("interface"), snInterface, {$2.Node}); }
    | tkINTERFACE identifier { $$.Node = P->Make(S("interface"), snInterface, {$2.Node}); }
    ;

boolean_expression
    : expression { $$.Node = P->Make(S("boolean_expression"), snBoolean_expression, {$1.Node}); }
    ;

/* A comparison stands in place of the expression node. */
expression
    : simple_expression { $$.Node = P->Make(S("expression"), snExpression, {$1.Node}); }
    | simple_expression relop simple_expression { $$.Node = P->Append($2.Node, {$1.Node, $3.Node}); }
    ;

simple_expression
    : term { $$.Node = P->Make(S("simple_expression"), snSimple_expression, {$1.Node}); }
    | simple_expression addop term { $$.Node = P->Append($2.Node, {$1.Node, $3.Node}); }
    ;

term
    : factor
    | term mulop factor { $$.Node = P->Append($2.Node, {$1.Node, $3.Node}); }
    ;

/* A minus gives a factor node, a plus no node at all. */
factor
    : sign factor
      {
          if ($1.Sign < 0)
              $$.Node = P->Make(S("factor"), snFactor, {$2.Node});
          else
              $$.Node = $2.Node;
      }
    | primary
    ;

primary
    : variable_access
    | unsigned_constant
    | function
    | tkLPAREN expression tkRPAREN
      {
          TSourceTreeNode* open = P->Make(S("LPAREN"), snLPAREN, {nullptr});
          TSourceTreeNode* close = P->Make(S("RPAREN"), snRparen, {nullptr});
          $$.Node = P->Append(open, {$2.Node, close});
      }
    | tkNOT primary { $$.Node = P->Make(S("_NOT"), sn_NOT, {$2.Node}); }
    ;

unsigned_constant
    : number { $$.Node = P->Make(S("unsigned_number"), snUnsigned_number, {$1.Node}); }
    | tkCHARACTER_STRING { $$.Node = P->Make(S("constantstring"), snConstantstring, {P->ValueOfString()}); }
    | tkNIL { $$.Node = P->Make(S("_NIL"), sn_NIL); }
    ;

number
    : tkDIGSEQ { $$.Node = P->ValueOfToken(); }
    | tkREALNUMBER { $$.Node = P->ValueOfToken(); }
    ;

function
    : identifier arguments { $$.Node = P->Make(S("function"), snFunction, {$1.Node, $2.Node}); }
    ;

addop
    : tkPLUS { $$.Node = P->Make(S("+"), snPlus); }
    | tkMINUS { $$.Node = P->Make(S("-"), snMinus); }
    | tkOR { $$.Node = P->Make(S("OR"), snOR); }
    ;

mulop
    : tkSTAR { $$.Node = P->Make(S("*"), snMultiply); }
    | tkSLASH { $$.Node = P->Make(S("/"), snDivide); }
    | tkDIV { $$.Node = P->Make(S("DIV"), snDIV); }
    | tkMOD { $$.Node = P->Make(S("MOD"), snMOD); }
    | tkAND { $$.Node = P->Make(S("AND"), snAND); }
    ;

relop
    : tkEQUAL { $$.Node = P->Make(S("_EQUAL"), sn_EQUAL); }
    | tkNOTEQUAL { $$.Node = P->Make(S("_NOTEQUAL"), sn_NOTEQUAL); }
    | tkLT { $$.Node = P->Make(S("_LT"), sn_LT); }
    | tkGT { $$.Node = P->Make(S("_GT"), sn_GT); }
    | tkLE { $$.Node = P->Make(S("_LE"), sn_LE); }
    | tkGE { $$.Node = P->Make(S("_GE"), sn_GE); }
    ;

identifier
    : tkIDENTIFIER { $$.Node = P->Identifier(); }
    ;

%%

int TParser::parse()
{
    return qorparse(this);
}
