// The receipt tasks sell, sellReturn, buy and buyReturn: the task's type is the receipt type.
var receipt = require('kvit10_base_receipt');

// Where each field goes depends on the register's FFD, asked as the receipt itself asks it.
function validateTask(task) {
  var valid = receipt.validate(task);
  if (valid.isError) return valid;
  var version = receipt.steps.queryFfd();
  if (version.failure) return version.failure;
  return receipt.fitsFfd(task, version.ffd);
}

function execute(task) { return receipt.executeReceipt(task); }
