// The receipt tasks sell, sellReturn, buy and buyReturn: the task's type is the receipt type.
var receipt = require('kvit10_base_receipt');

function validateTask(task) { return receipt.validate(task); }

function execute(task) { return receipt.executeReceipt(task); }
