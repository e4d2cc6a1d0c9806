// The correction tasks sellCorrection, sellReturnCorrection, buyCorrection and
// buyReturnCorrection: the format follows the register's FFD version, asked first.
var correction = require('kvit10_base_correction');

function validateTask(task) { return correction.run(task, true); }

function execute(task) { return correction.run(task, false); }
