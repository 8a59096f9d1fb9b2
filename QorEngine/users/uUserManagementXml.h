// The pieces of "login.xml" that the register and its administrator interface share.
#pragma once

#include "QorEngine/users/uUserManagement.h"
#include "common/qorxmllib.h"

// The trimmed text (Trim) of the first child element of that name, empty without one.
QString XmlChildText(xmlNodePtr Node, const char* Name);
int XmlChildInt(xmlNodePtr Node, const char* Name, int Default);
// Fresh "models" and "users" elements of Doc, not yet linked. Without passwords for screens.
xmlNodePtr BuildModelsNode(TQorXml& Doc, const std::vector<std::unique_ptr<TModelInfo>>& Models);
xmlNodePtr BuildUsersNode(TQorXml& Doc, const std::vector<std::unique_ptr<TUserInfo>>& Users,
                          bool WithPasswords);
