// The SELECT texts of the workstation's lists, sent to the server as they stand
// ("?" is a cursor parameter, set by text). The buyer-specific and single-row
// forms are the list texts with their WHERE clause swapped, made once on first use.
//
//   OpenCursor(..., SqlBuyers(), ...);  SetParams("100");
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

const std::string& SqlBuyers();            // the supplier's buyers; parameter: supplier id
const std::string& SqlBuyer();             // one buyer; parameter: its key
// The same with the key in the text, for a read that sets no parameter (whose
// failure the record layer would show in a box).
std::string SqlBuyerOfKey(std::int32_t key);
const std::string& SqlAssignedPriceLists();  // a buyer's price lists; parameters: supplier id, buyer key
const std::string& SqlPriceLines();        // the lines of a loaded price list; parameter: its head
const std::string& SqlOrdersHeads();       // parameter: supplier id
const std::string& SqlBuyerOrders();       // parameters: supplier id, buyer key
const std::string& SqlOrdersLines();       // parameter: the order head
const std::string& SqlInvoicesHeads();     // parameter: supplier id
const std::string& SqlRefusalsHeads();     // parameter: supplier id
const std::string& SqlBuyerInvoices();     // parameters: supplier id, buyer key
const std::string& SqlBuyerRefusals();     // parameters: supplier id, buyer key
const std::string& SqlDocLines();          // lines of an invoice or refusal; parameter: the head
const std::string& SqlCentralBuyers();     // the central buyers list; no parameters
const std::string& SqlPriceLists();        // switched-on price lists; parameter: supplier id
const std::string& SqlAccounts();          // the account rows of a login; parameter: the login
const std::string& SqlCommandRow();        // one application-server command row; parameter: its key
const std::string& SqlSupplierSettings();  // the supplier's settings row; parameter: supplier id

// The buyers grid's search filter over its own SELECT text: each non-empty text
// (code page 866) looked for anywhere in its column, escaped as a literal of
// the server's dialect, the parts joined by "and"; empty when every text is.
std::string SqlBuyersFilter(std::string_view slkad, std::string_view slulinn, std::string_view slulnam);
