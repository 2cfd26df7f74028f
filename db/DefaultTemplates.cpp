/*
 * Supplies the built-in print templates as complete HTML documents. There are four bodies: the
 * highest-bid confirmation, the deal confirmation, the bidding qualification notice and the
 * service-fee sheet. Each body is wrapped in the shared head and tail by body(), and all() pairs
 * each result with its name and an integer from 0 to 3. Every variable value appears as a
 * bracketed placeholder in the text, for example the announcement number, the lot code or the
 * current date. A filler must therefore replace these placeholders before the document is printed.
 */
#include "db/DefaultTemplates.h"

namespace DefaultTemplates {

namespace {

// Shared pieces of the bodies. Placeholders are written with their brackets
// escaped, as the editor stores them.
const char *const kHead = R"(<html><head><meta name="qrichtext" content="1" /><meta charset="utf-8" /></head>
<body style="font-size:11pt;">
)";

// The tail closes body and html. Each body starts with a newline, so its first tag begins on a
// fresh line after the head.
const char *const kTail = R"(</body></html>
)";

// Names the highest bidder by paddle number and name. It lists the lot with its opening price,
// increment and highest prices, then leaves signature lines for the bidder, the auctioneer and the
// supervisor.
const char *const kHighestBid = R"(
<p align="center" style="margin-top:0px; margin-bottom:6px;"><span style="font-size:20pt; font-weight:700;">最高报价确认书</span></p>
<p align="right" style="margin-bottom:12px;">公告号：[&lt;公告号&gt;]　　拍卖序号：[&lt;拍卖序号&gt;]</p>
<p style="margin-bottom:8px; line-height:150%;">　　[&lt;主办单位名称&gt;]于[&lt;拍卖日期&gt;]在[&lt;拍卖地点&gt;]举行的拍卖会上，号牌[&lt;最高应价号牌&gt;]的竞买人[&lt;最高应价人&gt;]对下列拍品报出最高应价，现予确认：</p>
<table width="100%" border="1" cellspacing="0" cellpadding="5" style="border-collapse:collapse; border-color:#000000; border-style:solid;">
<tr><td width="28%" bgcolor="#f2f2f2">拍品编码</td><td width="72%">[&lt;拍品编码&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">拍品名称</td><td>[&lt;拍品名称&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">拍品类型</td><td>[&lt;拍品类型&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">数量</td><td>[&lt;数量&gt;] [&lt;单位&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">起拍价</td><td>[&lt;起拍价&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">增价幅度</td><td>[&lt;增价幅度&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">最高单价</td><td>[&lt;最高单价&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">最高总价</td><td>[&lt;最高总价&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2"><span style="font-weight:700;">最高应价</span></td><td><span style="font-weight:700;">[&lt;最高应价&gt;]</span></td></tr>
</table>
<p style="margin-top:10px; line-height:150%;">　　本次拍卖由拍卖主持人[&lt;拍卖主持人&gt;]主持，拍卖会主持人[&lt;拍卖会主持人&gt;]；监督机构[&lt;监督机构&gt;]，监督人[&lt;监督人&gt;]到场监督。</p>
<p style="line-height:150%;">　　最高报价人应在本确认书上签字确认，并按拍卖规则及公告的约定办理成交手续。最高报价人拒不签字或反悔的，应承担相应的法律责任。</p>
<p style="margin-top:28px;">最高报价人（签字）：________________　　　　拍卖主持人（签字）：________________</p>
<p style="margin-top:20px;">监督人（签字）：________________</p>
<p align="right" style="margin-top:28px;">[&lt;主办单位名称&gt;]（盖章）</p>
<p align="right">[&lt;当前日期&gt;]</p>
)";

// Several placeholders appear more than once here, such as the winner, the paddle number and the
// buyer's commission rate. A filler must replace every occurrence, not only the first. The
// commission amount rows add "元" after the placeholder, so the filled value should not carry its
// own currency unit.
const char *const kDeal = R"(
<p align="center" style="margin-top:0px; margin-bottom:6px;"><span style="font-size:20pt; font-weight:700;">成交确认书</span></p>
<p align="right" style="margin-bottom:12px;">交易单号：[&lt;交易单号&gt;]</p>
<p style="margin-bottom:8px; line-height:150%;">　　[&lt;主办单位名称&gt;]受[&lt;提供方&gt;]委托，于[&lt;拍卖日期&gt;]在[&lt;拍卖地点&gt;]举行拍卖会（公告号：[&lt;公告号&gt;]）。经公开竞价，号牌[&lt;号牌&gt;]的竞买人[&lt;竞得人&gt;]竞得下列拍品，现将成交结果确认如下：</p>
<table width="100%" border="1" cellspacing="0" cellpadding="5" style="border-collapse:collapse; border-color:#000000; border-style:solid;">
<tr><td width="28%" bgcolor="#f2f2f2">竞得人</td><td width="72%">[&lt;竞得人&gt;]（号牌：[&lt;号牌&gt;]）</td></tr>
<tr><td bgcolor="#f2f2f2">拍品编码</td><td>[&lt;拍品编码&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">拍品名称</td><td>[&lt;拍品名称&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">委托方</td><td>[&lt;提供方&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">数量</td><td>[&lt;数量&gt;] [&lt;单位&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">起始单价</td><td>[&lt;起始单价&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">起始总价</td><td>[&lt;起始总价&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">成交单价</td><td>[&lt;成交单价&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">成交单价（大写）</td><td>[&lt;成交单价大写&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2"><span style="font-weight:700;">成交总价</span></td><td><span style="font-weight:700;">[&lt;成交总价&gt;]</span></td></tr>
<tr><td bgcolor="#f2f2f2"><span style="font-weight:700;">成交总价（大写）</span></td><td><span style="font-weight:700;">[&lt;成交总价大写&gt;]</span></td></tr>
<tr><td bgcolor="#f2f2f2">竞买人佣金比例</td><td>[&lt;竞买人佣金比例&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">竞买人佣金金额</td><td>[&lt;竞买人佣金金额&gt;]元</td></tr>
<tr><td bgcolor="#f2f2f2">竞买人佣金（大写）</td><td>[&lt;竞买人佣金金额大写&gt;]元</td></tr>
</table>
<p style="margin-top:10px; line-height:150%;">　　一、竞得人应于[&lt;合同签订日期&gt;]前与委托方签订成交合同，并按约定付清成交价款。</p>
<p style="line-height:150%;">　　二、竞得人应于签署本确认书时向拍卖人支付佣金，佣金按成交总价的[&lt;竞买人佣金比例&gt;]计收。</p>
<p style="line-height:150%;">　　三、本确认书一式三份，竞得人、委托方、拍卖人各执一份，经双方签字盖章后生效。</p>
<p style="margin-top:28px;">竞得人（签字）：________________　　　　拍卖人（盖章）：[&lt;主办单位名称&gt;]</p>
<p style="margin-top:20px;">拍卖人地址：[&lt;主办单位地址&gt;]</p>
<p>开户银行：[&lt;开户银行&gt;]　　银行帐号：[&lt;银行帐号&gt;]</p>
<p align="right" style="margin-top:28px;">[&lt;当前日期&gt;]</p>
)";

// Addressed to the applicant by name. The paddle number is shown in a larger bold font because it
// is the number the bidder uses at the auction.
const char *const kQualification = R"(
<p align="center" style="margin-top:0px; margin-bottom:12px;"><span style="font-size:20pt; font-weight:700;">竞买资格确认通知书</span></p>
<p style="margin-bottom:8px;"><span style="font-weight:700;">[&lt;报名人&gt;]</span>：</p>
<p style="margin-bottom:8px; line-height:150%;">　　您报名参加[&lt;主办单位名称&gt;]组织的拍卖会（公告号：[&lt;公告号&gt;]，[&lt;公告标题&gt;]），经审查，您已具备下列拍品的竞买资格，特此通知：</p>
<table width="100%" border="1" cellspacing="0" cellpadding="5" style="border-collapse:collapse; border-color:#000000; border-style:solid;">
<tr><td width="28%" bgcolor="#f2f2f2">竞买号牌</td><td width="72%"><span style="font-size:14pt; font-weight:700;">[&lt;号牌&gt;]</span></td></tr>
<tr><td bgcolor="#f2f2f2">拍品编码</td><td>[&lt;拍品编码&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">拍品名称</td><td>[&lt;拍品名称&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">拍品类型</td><td>[&lt;拍品类型&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">拍卖日期</td><td>[&lt;拍卖日期&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">拍卖地点</td><td>[&lt;拍卖地点&gt;]</td></tr>
</table>
<p style="margin-top:10px; line-height:150%;">　　请您凭本通知书及有效身份证件，按时到场参加拍卖会，并遵守拍卖规则。号牌仅限本人使用，不得转让。</p>
<p style="line-height:150%;">　　联系地址：[&lt;主办单位地址&gt;]</p>
<p style="margin-top:28px;">竞买人（签收）：________________</p>
<p align="right" style="margin-top:28px;">[&lt;主办单位名称&gt;]（盖章）</p>
<p align="right">[&lt;当前日期&gt;]</p>
)";

// Shows the deal amount and the fee due, each also in capital figures, followed by the organiser's
// bank details for payment.
const char *const kServiceFee = R"(
<p align="center" style="margin-top:0px; margin-bottom:12px;"><span style="font-size:20pt; font-weight:700;">服务费收缴核算单</span></p>
<p style="margin-bottom:8px;">缴款单位：<span style="font-weight:700;">[&lt;缴款单位&gt;]</span></p>
<table width="100%" border="1" cellspacing="0" cellpadding="5" style="border-collapse:collapse; border-color:#000000; border-style:solid;">
<tr><td width="28%" bgcolor="#f2f2f2">公告号</td><td width="72%">[&lt;公告号&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">拍品编码</td><td>[&lt;拍品编码&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">拍品名称</td><td>[&lt;拍品名称&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">成交金额</td><td>[&lt;成交金额&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2">成交金额（大写）</td><td>[&lt;成交金额大写&gt;]</td></tr>
<tr><td bgcolor="#f2f2f2"><span style="font-weight:700;">应缴服务费</span></td><td><span style="font-weight:700;">[&lt;缴纳金额&gt;]</span></td></tr>
<tr><td bgcolor="#f2f2f2"><span style="font-weight:700;">应缴服务费（大写）</span></td><td><span style="font-weight:700;">[&lt;缴纳金额大写&gt;]</span></td></tr>
</table>
<p style="margin-top:10px; line-height:150%;">　　请缴款单位核对上列金额无误后，将服务费汇入下列帐户或到本单位财务现场缴纳：</p>
<p>收款单位：[&lt;主办单位名称&gt;]</p>
<p>开户银行：[&lt;开户银行&gt;]</p>
<p>银行帐号：[&lt;银行帐号&gt;]</p>
<p style="margin-top:28px;">缴款单位经办人（签字）：________________　　　　核算人（签字）：________________</p>
<p align="right" style="margin-top:28px;">[&lt;主办单位名称&gt;]（盖章）</p>
<p align="right">[&lt;当前日期&gt;]</p>
)";

// Each part is decoded as UTF-8, so the Chinese text in these narrow literals depends on the
// source being saved as UTF-8. For example, body(kDeal) is the head, then the deal text, then the
// tail.
QString body(const char *content)
{
    return QString::fromUtf8(kHead) + QString::fromUtf8(content) + QString::fromUtf8(kTail);
}

} // namespace

// The bodies are built again on every call. Names are in the same order as the integers 0 to 3.
QList<Template> all()
{
    return {{QStringLiteral("最高报价确认书"), 0, body(kHighestBid)},
            {QStringLiteral("成交确认书"), 1, body(kDeal)},
            {QStringLiteral("竞买资格确认通知书"), 2, body(kQualification)},
            {QStringLiteral("服务费收缴核算单"), 3, body(kServiceFee)}};
}

} // namespace DefaultTemplates
