// The FN's last document, its receipt count and warnings.
var utils = require('kvit10_utils');
var K = Kvit;

function execute(task) {
  if (!utils.fnQuery(K.LIBKVIT_FNDT_LAST_DOCUMENT)) return K.error();
  var status = {fiscalDocumentNumber: K.getParamInt(K.LIBKVIT_PARAM_DOCUMENT_NUMBER)};
  if (!utils.fnQuery(K.LIBKVIT_FNDT_SHIFT)) return K.error();
  status.fiscalReceiptNumber = K.getParamInt(K.LIBKVIT_PARAM_RECEIPT_NUMBER);
  if (!utils.fnQuery(K.LIBKVIT_FNDT_FN_INFO)) return K.error();
  status.warnings = utils.fnWarnings();
  return K.ok({fnStatus: status});
}
